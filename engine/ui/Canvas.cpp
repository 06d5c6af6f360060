#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace plumora {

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
