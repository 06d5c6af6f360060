#pragma once
// A scroll view: `content` moves inside `viewport` (give the viewport a
// RectMask so the content is clipped to it), by dragging or through the
// scroll bars, and never past its ends. The bars' values follow the content:
// vertically 1 shows the top and 0 the bottom; horizontally 0 shows the left
// end and 1 the right end.
//
// \threadsafety main thread only.

#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace plumora {

class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  Handle<Object> content;
  Handle<Object> viewport;  // this object when unset
  bool horizontal = false;
  bool vertical = true;
  Handle<Scrollbar> horizontalScrollbar;
  Handle<Scrollbar> verticalScrollbar;

  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);

  // Pulls the content back inside its ends and brings the bars up to date.
  // Runs every LateUpdate; call it after moving the content by hand.
  void Refresh();

  void Start() override;
  void LateUpdate() override { Refresh(); }
  void OnBeginDrag(PointerEventData&) override {}
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData&) override {}

 private:
  Rect ViewRect() const;
  void Bind(Scrollbar* bar, bool isVertical);
  bool boundH_ = false;
  bool boundV_ = false;
};

}  // namespace plumora
