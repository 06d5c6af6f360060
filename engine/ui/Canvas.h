#pragma once
// The canvas: the root of an interface tree. Everything under it is laid out in
// canvas units (1080 wide, or 1920 high: see RectTransform) and drawn after the world, canvases in
// ascending `sortOrder`, each in hierarchy order.
//
// CanvasGroup fades and blocks a whole subtree; RectMask clips its subtree to
// its rectangle (drawing and pointer hits alike), as a scroll view's viewport
// needs.
//
// \threadsafety main thread only.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace plumora {

class Canvas : public Component {
 public:
  int sortOrder = 0;
  void OnAttach() override;

  // The active canvases not nested in another canvas, in drawing order
  // (ascending sortOrder, hierarchy order among equals), into `out` (cleared
  // first). Nested canvases are drawn and hit as part of their parent's tree.
  static void CollectTopLevel(const World& world, std::vector<Canvas*>& out);
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

class RectMask : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

// A screen and the canvas that fills it: as wide as the reference canvas on
// screens taller than 9 : 16, as high on wider ones (see RectTransform).
// A window wider than tall is `wideHeight` high: the reference height unless
// a scene whose panels stand beside its view asks for less, so that what the
// player presses there is as many pixels as on a phone held upright.
struct CanvasViewport {
  int screenWidth = 1080;
  int screenHeight = 1920;
  float wideHeight = 1920;

  // The canvas's size in units for this screen.
  Vec2 CanvasSize() const;
  // Screen pixels per canvas unit.
  float Scale() const;
  // Screen pixels (origin top-left, y down) to canvas units (origin lower-left, y up).
  Vec2 ScreenToCanvas(Vec2 screen) const;
  Vec2 CanvasToScreen(Vec2 canvas) const;
};

}  // namespace plumora
