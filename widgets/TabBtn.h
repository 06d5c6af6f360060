#pragma once
// One selectable tab of a TabGroup: character tabs, category and entry tabs,
// item buttons, palette and colour buttons, paint slots, page buttons.
//
// The button does not decide anything itself: pointer click, enter and exit go
// to its group, which fires the selection events and tells the buttons how to
// look. The looks are animator triggers ("Normal", "Hover", "Selected"); the
// scene gives the animator its clips.
//
// Ownership: a component on the button's object. `tabGroup` and `animator` are
// weak references (the group usually sits on an ancestor).
// \threadsafety main thread only.

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Animator.h"
#include "engine/ui/PointerEvents.h"

namespace plumora {

class TabGroup;

class TabBtn : public Component,
               public PointerEnterHandler,
               public PointerExitHandler,
               public PointerClickHandler {
 public:
  // Set by TabGroup::AddTab, or in the scene.
  Handle<TabGroup> tabGroup;
  // Fired when this becomes the selected button of its group (also when it
  // is selected again while already selected).
  Event onTabSelected;
  // Fired when this stops being the selected button.
  Event onTabDeSelected;
  // The animator on the button's own object, taken when the button wakes
  // (unless the scene set one).
  Handle<Animator> animator;
  // Without an animator: the object that shows the selection, shown while
  // this button is selected (set in the scene; none: no look at all).
  Handle<Object> selectedMark;

  // The group's selection with this button: exactly what a click does.
  void GetActiveSelect();
  // Marks this button as its group's selected one and shows the selected
  // look, without firing anything.
  void GetSelectState();
  // The normal look, without events and without touching the group.
  void DeSelectedState();
  // The hover look on or off.
  void HoverState(bool on);
  // Fire onTabSelected / onTabDeSelected only.
  void Select() { onTabSelected.Invoke(); }
  void Deselect() { onTabDeSelected.Invoke(); }

  void Awake() override;
  void OnPointerEnter(PointerEventData&) override;
  void OnPointerExit(PointerEventData&) override;
  void OnPointerClick(PointerEventData&) override;

 private:
  // The group may look at a button before the button's own Awake has run
  // (both wake at the end of the same scene build), so the animator is
  // looked up on first use as well.
  Animator* Anim();
  void SelectedLook();
  bool animatorTaken_ = false;
};

}  // namespace plumora
