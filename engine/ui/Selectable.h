#pragma once
// Interactive elements: Button (click event), Slider (range, value,
// value-changed event), Scrollbar (value 0..1) and PointerTrigger (press,
// release, enter, exit and click as events, for bindings such as "move while
// held"). Each shows its state (normal, hovered, pressed, disabled) by tinting
// its target graphic.
//
// \threadsafety main thread only.

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace plumora {

class Selectable : public Component,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler {
 public:
  enum class State { Normal, Hovered, Pressed, Disabled };

  // The graphic that shows the state; the object's own Graphic when unset.
  Handle<Graphic> targetGraphic;
  bool interactable = true;
  Color hoveredTint{0.96f, 0.96f, 0.96f, 1};
  Color pressedTint{0.82f, 0.82f, 0.82f, 1};
  Color disabledTint{0.7f, 0.7f, 0.7f, 0.6f};

  State state() const;
  bool IsInteractable() const;

  void Awake() override;
  void LateUpdate() override { ApplyTint(); }
  void OnPointerEnter(PointerEventData&) override;
  void OnPointerExit(PointerEventData&) override;
  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;

 protected:
  void ApplyTint();
  bool hovered_ = false;
  bool pressed_ = false;
};

class Button : public Selectable, public PointerClickHandler {
 public:
  Event onClick;
  void OnPointerClick(PointerEventData&) override;
  // Clicks the button from code (what a tap does), when it is interactable.
  void Press();
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public DragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  // Stretched to the value along the direction (optional).
  Handle<Object> fillRect;
  // Placed at the value along the direction (optional), inside its parent:
  // the slider itself or a stretch inset in it, which a press or drag maps
  // onto the value as well.
  Handle<Object> handleRect;
  EventOf<float> onValueChanged;

  float value() const { return value_; }
  float normalizedValue() const;
  // Clamps, rounds for whole numbers, and fires onValueChanged when it changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void LateUpdate() override;

 private:
  float Clean(float v) const;
  void FromPointer(Vec2 p);
  float value_ = 0;
};

enum class ScrollbarDirection { LeftToRight, BottomToTop };

class Scrollbar : public Selectable, public DragHandler {
 public:
  ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
  // The handle's share of the track (0..1), kept by the scroll view.
  float size = 0.2f;
  Handle<Object> handleRect;
  EventOf<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);  // clamped to 0..1; fires onValueChanged when it changed
  void SetValueWithoutNotify(float v);

  void OnDrag(PointerEventData& e) override;
  void LateUpdate() override;

 private:
  float value_ = 0;
};

// Pointer events as bindable events.
class PointerTrigger : public Component,
                       public PointerDownHandler,
                       public PointerUpHandler,
                       public PointerEnterHandler,
                       public PointerExitHandler,
                       public PointerClickHandler {
 public:
  Event onDown, onUp, onEnter, onExit, onClick;
  void OnPointerDown(PointerEventData&) override { onDown.Invoke(); }
  void OnPointerUp(PointerEventData&) override { onUp.Invoke(); }
  void OnPointerEnter(PointerEventData&) override { onEnter.Invoke(); }
  void OnPointerExit(PointerEventData&) override { onExit.Invoke(); }
  void OnPointerClick(PointerEventData&) override { onClick.Invoke(); }
};

// Drag events as bindable events: a surface the player drags on (the play
// scene's stage pans the camera with it). A drag begins once the pointer has
// moved past the interface's drag threshold.
class DragTrigger : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  Event onBeginDrag, onDrag, onEndDrag;
  void OnBeginDrag(PointerEventData&) override { onBeginDrag.Invoke(); }
  void OnDrag(PointerEventData&) override { onDrag.Invoke(); }
  void OnEndDrag(PointerEventData&) override { onEndDrag.Invoke(); }
};

}  // namespace plumora
