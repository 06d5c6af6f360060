/*
 * Passes pointer events to the tab's group, which calls back to set the looks, so a click ends in
 * GetSelectState. With an animator the looks are triggers and selectedMark is left untouched;
 * without one selectedMark is switched on or off and hovering shows nothing.
 */
#include "widgets/TabBtn.h"

#include "widgets/TabGroup.h"

namespace plumora {

void TabBtn::Awake() { Anim(); }

Animator* TabBtn::Anim() {
  if (!animatorTaken_) {
    // Set before the lookup, so the component is searched for once even when none is found.
    animatorTaken_ = true;
    if (!animator) animator = Handle<Animator>(object().GetComponent<Animator>());
  }
  return animator.get();
}

void TabBtn::GetActiveSelect() {
  if (TabGroup* group = tabGroup.get()) group->OnTabSelected(this);
}

void TabBtn::GetSelectState() {
  if (TabGroup* group = tabGroup.get()) group->selectedTab = Handle<TabBtn>(this);
  SelectedLook();
}

void TabBtn::SelectedLook() {
  if (Animator* a = Anim()) {
    a->SetTrigger("Selected");
    return;
  }
  if (Object* mark = selectedMark.get()) mark->SetActive(true);
}

void TabBtn::DeSelectedState() {
  if (Animator* a = Anim()) {
    a->SetTrigger("Normal");
    return;
  }
  if (Object* mark = selectedMark.get()) mark->SetActive(false);
}

void TabBtn::HoverState(bool on) {
  Animator* a = Anim();
  if (!a) return;
  if (on) {
    // OnTabEnter has just run ResetTabs, which set Normal on this button.
    a->ResetTrigger("Normal");
    a->SetTrigger("Hover");
  } else {
    a->ResetTrigger("Hover");
  }
}

void TabBtn::OnPointerEnter(PointerEventData&) {
  if (TabGroup* group = tabGroup.get()) group->OnTabEnter(this);
}

void TabBtn::OnPointerExit(PointerEventData&) {
  if (TabGroup* group = tabGroup.get()) group->OnTabExit(this);
}

void TabBtn::OnPointerClick(PointerEventData&) { GetActiveSelect(); }

}  // namespace plumora
