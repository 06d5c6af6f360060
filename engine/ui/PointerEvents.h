#pragma once
// Pointer events for interface elements. A component receives an event by
// deriving from the matching handler; the event goes to the first object, from
// the hit element up through its parents, that has such a handler (so a label
// inside a button does not swallow the button's click).
//
// \threadsafety main thread only.

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace plumora {

class Object;

struct PointerEventData {
  Vec2 position;       // canvas units
  Vec2 delta;          // canvas units since the previous pointer event
  Vec2 pressPosition;  // where the press began
  bool dragging = false;
  Handle<Object> pointerEnter;  // the element under the pointer
  Handle<Object> pointerPress;  // the element that took the press
};

struct PointerEnterHandler {
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct PointerExitHandler {
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct PointerDownHandler {
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct PointerUpHandler {
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct PointerClickHandler {
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct BeginDragHandler {
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct DragHandler {
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct EndDragHandler {
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace plumora
