/*
 * Converts the sprite's pixel size to world units, ignoring rotation and scale.
 */
#include "engine/render/SpriteRenderer.h"

namespace plumora {

Rect SpriteRenderer::WorldRect() const {
  const Sprite* s = sprite.get();
  if (!s || s->pixelsPerUnit <= 0) return {};
  Vec3 p = object().Position();
  float w = s->Width() / s->pixelsPerUnit;
  float h = s->Height() / s->pixelsPerUnit;
  // Width 2 with pivotX 0.5 puts the left edge at p.x - 1.
  return {p.x - w * s->pivotX, p.y - h * s->pivotY, w, h};
}

}  // namespace plumora
