#pragma once
// The size of what the game draws on: the window's drawable area in pixels,
// which the canvas and the world cameras fill (the canvas grows to the
// screen's shape, see RectTransform). The platform sets it when the window
// opens or changes size; headless runs set it from the configured window size.
//
// \threadsafety main thread only.

#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"

namespace plumora {

class Screen {
 public:
  static int width();   // drawable pixels
  static int height();
  // The canvas's rectangle in drawable pixels, origin top-left, y down: the whole drawable area.
  static Rect viewport();
  static CanvasViewport canvasViewport() { return {width(), height(), wideCanvasHeight()}; }
  static void Set(int width, int height);
  // The canvas's height on a window wider than tall (see CanvasViewport);
  // each scene builder sets the one its layout is made for, before it
  // builds, and the canvas size follows at once.
  static float wideCanvasHeight();
  static void SetWideCanvasHeight(float units);
};

}  // namespace plumora
