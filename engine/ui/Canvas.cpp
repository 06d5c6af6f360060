#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace plumora {

void Canvas::OnAttach() { world().Track(this); }

void Canvas::CollectTopLevel(const World& world, std::vector<Canvas*>& out) {
  world.CollectTracked(out, [](const Canvas& a, const Canvas& b) { return a.sortOrder < b.sortOrder; });
  std::erase_if(out, [](const Canvas* c) {
    for (Object* up = c->object().parent(); up; up = up->parent())
      if (up->GetComponent<Canvas>()) return true;
    return false;
  });
}

float CanvasViewport::Scale() const {
  return std::min(screenWidth / RectTransform::kCanvasSize.x, screenHeight / RectTransform::kCanvasSize.y);
}

float CanvasViewport::OffsetX() const { return (screenWidth - RectTransform::kCanvasSize.x * Scale()) / 2; }
float CanvasViewport::OffsetY() const { return (screenHeight - RectTransform::kCanvasSize.y * Scale()) / 2; }

Vec2 CanvasViewport::ScreenToCanvas(Vec2 screen) const {
  float s = Scale();
  float x = (screen.x - OffsetX()) / s;
  float yFromTop = (screen.y - OffsetY()) / s;
  return {x, RectTransform::kCanvasSize.y - yFromTop};
}

Vec2 CanvasViewport::CanvasToScreen(Vec2 canvas) const {
  float s = Scale();
  return {canvas.x * s + OffsetX(), (RectTransform::kCanvasSize.y - canvas.y) * s + OffsetY()};
}

}  // namespace plumora
