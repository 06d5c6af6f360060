#pragma once
// Placement of an interface element inside its parent's rectangle, in canvas
// units (y up, origin at the canvas's lower left). The canvas is 1080 x 1920 on
// a 9 : 16 screen; on a taller screen it keeps its width of 1080 and grows in
// height, on a wider one it keeps its height of 1920 (or the lower height a
// landscape scene asks for, see CanvasViewport) and grows in width, so it
// always fills the screen. Elements anchored to an edge stay on that edge.
//
// The element's anchored position is its object's localPosition (x, y), so
// anything that moves objects (a scroll control, an animation) moves interface
// elements the same way. anchorMin/anchorMax are fractions of the parent's
// rectangle; equal anchors give a fixed-size element of `sizeDelta`, split
// anchors stretch it, `sizeDelta` then being the size beyond the anchored area.
//
// \threadsafety main thread only.

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace plumora {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  // The rectangle in canvas units, through every parent that has a
  // RectTransform; an element without one above it sits in the full canvas.
  Rect GetRect() const;
  Vec2 Size() const;
  Vec2 anchoredPosition() const { return {object().localPosition.x, object().localPosition.y}; }
  void SetAnchoredPosition(Vec2 p) {
    object().localPosition.x = p.x;
    object().localPosition.y = p.y;
  }

  // Shorthands for scene builders.
  // A fixed-size element anchored at (ax, ay) of its parent, its pivot there too.
  RectTransform& Place(Vec2 anchor, Vec2 size, Vec2 position = {0, 0});
  // Stretches over the parent with the given insets (left, bottom, right, top).
  RectTransform& Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // A strip as wide as the parent, hanging from its top edge (a list's content,
  // a detail line); `height` 0 lets a layout group grow it.
  RectTransform& AlongTop(float height);

  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }

  // The canvas of a 9 : 16 screen; the other shapes grow it (see above).
  static constexpr Vec2 kReferenceSize{1080, 1920};
  // The size of the whole canvas now (set with the screen's size).
  static Vec2 CanvasSize() { return canvasSize_; }
  static void SetCanvasSize(Vec2 size) { canvasSize_ = size; }

 private:
  static inline Vec2 canvasSize_ = kReferenceSize;
};

// The rectangle of an object: its RectTransform's, or the whole canvas.
Rect RectOf(const Object& object);

}  // namespace plumora
