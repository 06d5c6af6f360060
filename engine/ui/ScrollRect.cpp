/*
 * Scrolls by shifting the content's localPosition and derives everything else from the resulting
 * rectangles. Dragging, a bar's listener or outside code moves the content; Refresh then clamps it
 * to the view and writes the position and visible share back to the bars. No scroll position is
 * stored, so the content's place is the only source of truth.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace plumora {

Rect ScrollRect::ViewRect() const {
  Object* v = viewport.get();
  return RectOf(v ? *v : object());
}

float ScrollRect::verticalNormalizedPosition() const {
  Object* c = content.get();
  if (!c) return 0;
  Rect cr = RectOf(*c), vr = ViewRect();
  float range = cr.height - vr.height;
  // With nothing to scroll, the range is too small to divide by.
  if (range <= 0.001f) return vr.y > cr.y ? 1.f : 0.f;
  // Content 3000 high in a view of 1000 has a range of 2000; with its bottom 500 below the view's,
  // the result is 0.25.
  return std::clamp((vr.y - cr.y) / range, 0.f, 1.f);
}

float ScrollRect::horizontalNormalizedPosition() const {
  Object* c = content.get();
  if (!c) return 0;
  Rect cr = RectOf(*c), vr = ViewRect();
  float range = cr.width - vr.width;
  if (range <= 0.001f) return vr.x > cr.x ? 1.f : 0.f;
  return std::clamp((vr.x - cr.x) / range, 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
  Object* c = content.get();
  if (!c) return;
  Rect cr = RectOf(*c), vr = ViewRect();
  float range = std::max(0.f, cr.height - vr.height);
  // At 1 the content's bottom lies the full range below the view's, which brings the two tops
  // level.
  float wantBottom = vr.y - std::clamp(v, 0.f, 1.f) * range;
  // Moving localPosition shifts the rectangle by the same amount, so adding the difference lands
  // it exactly.
  c->localPosition.y += wantBottom - cr.y;
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  Object* c = content.get();
  if (!c) return;
  Rect cr = RectOf(*c), vr = ViewRect();
  float range = std::max(0.f, cr.width - vr.width);
  float wantLeft = vr.x - std::clamp(v, 0.f, 1.f) * range;
  c->localPosition.x += wantLeft - cr.x;
}

void ScrollRect::Bind(Scrollbar* bar, bool isVertical) {
  // The listener holds a handle, not a raw pointer, and does nothing once the handle no longer
  // resolves.
  Handle<ScrollRect> self(this);
  bar->onValueChanged.AddSceneBinding([self, isVertical](float v) {
    if (ScrollRect* s = self.get()) {
      if (isVertical) {
        s->SetVerticalNormalizedPosition(v);
      } else {
        s->SetHorizontalNormalizedPosition(v);
      }
    }
  });
}

void ScrollRect::Start() {
  // The flags keep another Start from adding a second listener to the same bar.
  if (Scrollbar* b = verticalScrollbar.get(); b && !boundV_) {
    Bind(b, true);
    boundV_ = true;
  }
  if (Scrollbar* b = horizontalScrollbar.get(); b && !boundH_) {
    Bind(b, false);
    boundH_ = true;
  }
  Refresh();
}

void ScrollRect::Refresh() {
  Object* c = content.get();
  if (!c) return;
  Rect cr = RectOf(*c), vr = ViewRect();
  // Clamp: a content taller than the view may not leave a gap at either end;
  // a shorter one sits at the top (left).
  {
    if (cr.height > vr.height) {
      // At most one of these two corrections applies: content taller than the view cannot leave a
      // gap at both ends.
      if (cr.y > vr.y) c->localPosition.y -= cr.y - vr.y;
      if (cr.y + cr.height < vr.y + vr.height) c->localPosition.y += (vr.y + vr.height) - (cr.y + cr.height);
    } else {
      c->localPosition.y += (vr.y + vr.height) - (cr.y + cr.height);
    }
  }
  {
    if (cr.width > vr.width) {
      if (cr.x + cr.width < vr.x + vr.width) c->localPosition.x += (vr.x + vr.width) - (cr.x + cr.width);
      if (cr.x > vr.x) c->localPosition.x -= cr.x - vr.x;
    } else {
      c->localPosition.x -= cr.x - vr.x;
    }
  }
  // The content may just have moved, so its rectangle is read again before the bars are set.
  cr = RectOf(*c);
  if (Scrollbar* b = verticalScrollbar.get()) {
    // Notifying here would call the listener from Bind and move the content again from within its
    // own update.
    b->SetValueWithoutNotify(verticalNormalizedPosition());
    b->size = cr.height > 0 ? std::clamp(vr.height / cr.height, 0.f, 1.f) : 1.f;
  }
  if (Scrollbar* b = horizontalScrollbar.get()) {
    b->SetValueWithoutNotify(horizontalNormalizedPosition());
    b->size = cr.width > 0 ? std::clamp(vr.width / cr.width, 0.f, 1.f) : 1.f;
  }
}

void ScrollRect::OnDrag(PointerEventData& e) {
  Object* c = content.get();
  if (!c) return;
  if (horizontal) c->localPosition.x += e.delta.x;
  if (vertical) c->localPosition.y += e.delta.y;
  // Clamps at once, so a drag past an end is undone before anyone reads the position.
  Refresh();
}

}  // namespace plumora
