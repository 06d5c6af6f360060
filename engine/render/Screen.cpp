/*
 * Keeps the drawable size and the wide canvas height, and hands RectTransform the new canvas size
 * after either is set.
 */
#include "engine/render/Screen.h"

#include "engine/ui/RectTransform.h"

namespace plumora {
namespace {
int gWidth = 540;
int gHeight = 960;
float gWideHeight = RectTransform::kReferenceSize.y;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }

Rect Screen::viewport() { return {0, 0, static_cast<float>(gWidth), static_cast<float>(gHeight)}; }

void Screen::Set(int width, int height) {
  // Zero or less becomes 1, so viewport() always has an area.
  gWidth = width > 0 ? width : 1;
  gHeight = height > 0 ? height : 1;
  RectTransform::SetCanvasSize(canvasViewport().CanvasSize());
}

float Screen::wideCanvasHeight() { return gWideHeight; }

void Screen::SetWideCanvasHeight(float units) {
  gWideHeight = units > 0 ? units : RectTransform::kReferenceSize.y;
  RectTransform::SetCanvasSize(canvasViewport().CanvasSize());
}

}  // namespace plumora
