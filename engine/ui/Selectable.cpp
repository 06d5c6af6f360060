/*
 * Turns pointer events into looks, clicks and values for the interactive controls. The shared base
 * keeps the hovered and pressed flags and recomputes the tint from them; buttons, sliders and
 * scroll bars add their own reaction on top. A slider or scroll bar stores a value, reports
 * changes through onValueChanged, and moves its handle only in LateUpdate by rewriting anchors.
 * Setting a value therefore shows on screen after the next LateUpdate.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace plumora {

// ---------------------------------------------------------------- Selectable

void Selectable::Awake() {
  // A target chosen beforehand is kept; otherwise the object's own graphic is tinted.
  if (!targetGraphic) targetGraphic = Handle<Graphic>(object().GetComponent<Graphic>());
}

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  // One CanvasGroup switched off anywhere from this object up to the root disables the control,
  // even if a group nearer to it is on.
  for (const Object* o = &object(); o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}

Selectable::State Selectable::state() const {
  // The order is the priority: disabled hides a press, and a press hides hovering. A pointer that
  // leaves while pressed thus keeps the pressed look until it is released.
  if (!IsInteractable()) return State::Disabled;
  if (pressed_) return State::Pressed;
  if (hovered_) return State::Hovered;
  return State::Normal;
}

void Selectable::ApplyTint() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  switch (state()) {
    // Only stateTint is written, so the graphic's own color survives each change of state.
    case State::Normal: g->stateTint = {1, 1, 1, 1}; break;
    case State::Hovered: g->stateTint = hoveredTint; break;
    case State::Pressed: g->stateTint = pressedTint; break;
    case State::Disabled: g->stateTint = disabledTint; break;
  }
}

void Selectable::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  ApplyTint();
}
void Selectable::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  ApplyTint();
}
void Selectable::OnPointerDown(PointerEventData&) {
  // A press that begins on a disabled control is not remembered, so enabling it mid-press does not
  // make it look pressed.
  pressed_ = IsInteractable();
  ApplyTint();
}
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

// -------------------------------------------------------------------- Button

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  // Checked here and not in the pointer handler, so a press made from code obeys the same
  // conditions.
  if (!IsInteractable() || !object().activeInHierarchy()) return;
  onClick.Invoke();
}

// -------------------------------------------------------------------- Slider

float Slider::Clean(float v) const {
  // The bounds are sorted because minValue may be the larger one, and std::clamp requires its low
  // bound not to exceed its high one.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue == minValue) return 0;
  // This also holds for a backward range: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
  return (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValue(float v) {
  v = Clean(v);
  // An unchanged value raises no event, so a listener that sets the same value again does not
  // start a loop.
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clean(v); }

void Slider::FromPointer(Vec2 p) {
  // The handle's parent is the stretch its centre travels (the whole slider
  // unless the builder insets it): the knob follows the finger.
  Rect r = RectOf(object());
  if (Object* h = handleRect.get(); h && h->parent() && h->parent() != &object()) r = RectOf(*h->parent());
  float t = 0;
  switch (direction) {
    // With a stretch starting at 100 and 400 wide, a pointer at 200 gives 0.25 here and 0.75 from
    // right to left.
    case SliderDirection::LeftToRight: t = (p.x - r.x) / r.width; break;
    case SliderDirection::RightToLeft: t = 1 - (p.x - r.x) / r.width; break;
    case SliderDirection::BottomToTop: t = (p.y - r.y) / r.height; break;
    case SliderDirection::TopToBottom: t = 1 - (p.y - r.y) / r.height; break;
  }
  if (!IsInteractable()) return;
  SetNormalizedValue(std::clamp(t, 0.f, 1.f));
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base runs first to record the press and tint; then the value jumps to the pressed point
  // without waiting for a drag.
  Selectable::OnPointerDown(e);
  FromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) { FromPointer(e.position); }

void Slider::LateUpdate() {
  Selectable::LateUpdate();
  float t = std::clamp(normalizedValue(), 0.f, 1.f);
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  if (Object* f = fillRect.get())
    if (auto* rt = f->GetComponent<RectTransform>()) {
      // Both anchors are reset to the full area because only one edge is moved below; an edge left
      // from another direction would otherwise remain. At t 0.25 the fill spans 0 to 0.25, or 0.75
      // to 1 when reversed.
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      if (vertical) {
        (reversed ? rt->anchorMin.y : rt->anchorMax.y) = reversed ? 1 - t : t;
      } else {
        (reversed ? rt->anchorMin.x : rt->anchorMax.x) = reversed ? 1 - t : t;
      }
    }
  if (Object* h = handleRect.get())
    if (auto* rt = h->GetComponent<RectTransform>()) {
      float at = reversed ? 1 - t : t;
      if (vertical) {
        // Equal anchors along the axis pin the handle to one point, so its sizeDelta sets its
        // length there, while across the axis it stretches with its parent.
        rt->anchorMin = {0, at};
        rt->anchorMax = {1, at};
      } else {
        rt->anchorMin = {at, 0};
        rt->anchorMax = {at, 1};
      }
    }
}

// ----------------------------------------------------------------- Scrollbar

void Scrollbar::SetValue(float v) {
  v = std::clamp(v, 0.f, 1.f);
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) { value_ = std::clamp(v, 0.f, 1.f); }

void Scrollbar::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  Rect r = RectOf(object());
  float s = std::clamp(size, 0.f, 1.f);
  float t;
  if (direction == ScrollbarDirection::BottomToTop) {
    // The handle fills part of the bar, so its centre travels only the rest. With height 400 and
    // size 0.25 the track is 300, and a pointer 200 above the bottom gives (200 - 50) / 300 = 0.5.
    // A handle as long as the bar leaves no track, and the value becomes 0.
    float track = r.height * (1 - s);
    t = track > 0 ? (e.position.y - r.y - r.height * s / 2) / track : 0;
  } else {
    float track = r.width * (1 - s);
    t = track > 0 ? (e.position.x - r.x - r.width * s / 2) / track : 0;
  }
  SetValue(std::clamp(t, 0.f, 1.f));
}

void Scrollbar::LateUpdate() {
  Selectable::LateUpdate();
  Object* h = handleRect.get();
  if (!h) return;
  auto* rt = h->GetComponent<RectTransform>();
  if (!rt) return;
  float s = std::clamp(size, 0.f, 1.f);
  // The inverse of the mapping in OnDrag: value 0.5 with size 0.25 puts the handle from 0.375 to
  // 0.625, and value 1 ends it exactly at 1.
  float lo = value_ * (1 - s);
  if (direction == ScrollbarDirection::BottomToTop) {
    rt->anchorMin = {0, lo};
    rt->anchorMax = {1, lo + s};
  } else {
    rt->anchorMin = {lo, 0};
    rt->anchorMax = {lo + s, 1};
  }
}

}  // namespace plumora
