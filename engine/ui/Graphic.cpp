/*
 * Duplicates the drawing components: each method makes a fresh object, lets CopyTo run on it first
 * and then assigns the fields its own class adds, so a new field there needs its own line.
 */
#include "engine/ui/Graphic.h"

namespace plumora {

std::unique_ptr<Component> UiImage::Clone() const {
  auto c = std::make_unique<UiImage>();
  CopyTo(*c);
  c->sprite = sprite;
  c->material = material;
  c->preserveAspect = preserveAspect;
  c->cornerRadius = cornerRadius;
  return c;
}

std::unique_ptr<Component> RawImage::Clone() const {
  auto c = std::make_unique<RawImage>();
  CopyTo(*c);
  c->texture = texture;
  c->uvRect = uvRect;
  c->preserveAspect = preserveAspect;
  return c;
}

std::unique_ptr<Component> Text::Clone() const {
  auto c = std::make_unique<Text>();
  CopyTo(*c);
  c->text = text;
  c->fontSize = fontSize;
  c->alignment = alignment;
  c->wrap = wrap;
  c->bold = bold;
  return c;
}

}  // namespace plumora
