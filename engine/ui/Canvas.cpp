/*
 * Maps between screen pixels and canvas units and gathers the outermost canvases for drawing. Both
 * point conversions take their factor and their y flip from the one computed canvas size, so they
 * stay inverse to each other.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace plumora {

void Canvas::OnAttach() { world().Track(this); }

void Canvas::CollectTopLevel(const World& world, std::vector<Canvas*>& out) {
  world.CollectTracked(out, [](const Canvas& a, const Canvas& b) { return a.sortOrder < b.sortOrder; });
  std::erase_if(out, [](const Canvas* c) {
    // The walk starts at the parent, so a canvas does not count as nested in itself.
    for (Object* up = c->object().parent(); up; up = up->parent())
      if (up->GetComponent<Canvas>()) return true;
    return false;
  });
}

Vec2 CanvasViewport::CanvasSize() const {
  const Vec2 ref = RectTransform::kReferenceSize;
  float w = static_cast<float>(std::max(screenWidth, 1)), h = static_cast<float>(std::max(screenHeight, 1));
  // On 1080 x 2400 pixels this gives 1080 x 2400 units; 1920 x 1080 falls through and becomes
  // about 3413 x 1920.
  if (h * ref.x >= w * ref.y) return {ref.x, ref.x * h / w};  // taller than 9 : 16
  const float high = w > h && wideHeight > 0 ? wideHeight : ref.y;
  return {high * w / h, high};
}

float CanvasViewport::Scale() const { return static_cast<float>(std::max(screenWidth, 1)) / CanvasSize().x; }

Vec2 CanvasViewport::ScreenToCanvas(Vec2 screen) const {
  float s = Scale();
  return {screen.x / s, CanvasSize().y - screen.y / s};
}

Vec2 CanvasViewport::CanvasToScreen(Vec2 canvas) const {
  float s = Scale();
  return {canvas.x * s, (CanvasSize().y - canvas.y) * s};
}

}  // namespace plumora
