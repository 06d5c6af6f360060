#pragma once
// A picture placed in the world at its object's position. Plain data: the
// renderer reads it each frame, so it works the same in headless runs.
//
// Draw order: greater world z first (further away), equal z in hierarchy order
// (a later sibling covers an earlier one).
//
// \threadsafety main thread only.

#include "engine/core/Material.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/io/Sprite.h"

namespace plumora {

class SpriteRenderer : public Component {
 public:
  SpriteRef sprite;      // none: nothing is drawn
  MaterialRef material;  // none: the default sprite material
  Color color{1, 1, 1, 1};  // multiplies the picture (both shaders)

  // The rectangle the picture covers in world units (x, y = lower-left), from
  // the object's position, the sprite's pivot and pixels per unit; empty
  // without a sprite.
  Rect WorldRect() const;

  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

}  // namespace plumora
