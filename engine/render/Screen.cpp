#include "engine/render/Screen.h"

namespace plumora {
namespace {
int gWidth = 540;
int gHeight = 960;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }

Rect Screen::viewport() {
  CanvasViewport v = canvasViewport();
  float s = v.Scale();
  return {v.OffsetX(), v.OffsetY(), 1080 * s, 1920 * s};
}

void Screen::Set(int width, int height) {
  gWidth = width > 0 ? width : 1;
  gHeight = height > 0 ? height : 1;
}

}  // namespace plumora
