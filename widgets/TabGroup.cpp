/*
 * Keeps the selection in one handle and sets the looks from it: ResetTabs gives the normal look to
 * the listed buttons that differ from selectedTab. Buttons send their pointer events here and get
 * event and look calls back.
 */
#include "widgets/TabGroup.h"

#include "engine/core/World.h"

namespace plumora {

void TabGroup::Awake() {
  if (TabBtn* first = selectedTab.get()) OnTabSelected(first);
}

void TabGroup::AddTab(TabBtn* button) {
  if (!button) return;
  tabButtons.emplace_back(button);
  button->tabGroup = Handle<TabGroup>(this);
}

void TabGroup::OnTabSelected(TabBtn* button) {
  if (!button) return;
  // Destroys are deferred to the end of the frame, so `button` outlives
  // whatever the events below do.
  if (TabBtn* previous = selectedTab.get()) previous->Deselect();
  selectedTab = Handle<TabBtn>(button);
  button->Select();
  // Must follow the change of selectedTab, or the previous button would be skipped as the selected
  // one.
  ResetTabs();
  button->GetSelectState();
}

void TabGroup::OnTabEnter(TabBtn* button) {
  if (!button) return;
  ResetTabs();
  if (button != selectedTab.get()) button->HoverState(true);
}

void TabGroup::OnTabExit(TabBtn* button) {
  if (!button) return;
  button->HoverState(false);
  ResetTabs();
}

void TabGroup::ResetTabs() {
  TabBtn* selected = selectedTab.get();
  for (const Handle<TabBtn>& h : tabButtons)
    if (TabBtn* b = h.get(); b && b != selected) b->DeSelectedState();
}

void TabGroup::ResetSelected() {
  if (TabBtn* selected = selectedTab.get()) {
    selected->Deselect();
    selected->DeSelectedState();
  }
  selectedTab.reset();
}

void TabGroup::ClearButton() {
  for (const Handle<TabBtn>& h : tabButtons)
    if (TabBtn* b = h.get()) world().Destroy(&b->object());
  tabButtons.clear();
  selectedTab.reset();
}

std::string TabGroup::FreeName(const std::string& base) const {
  std::string name = base;
  // With "Tab" and "Tab#2" listed and base "Tab", the first two passes find their names taken and
  // the third returns "Tab#3".
  for (int n = 2;; ++n) {
    bool taken = false;
    for (const Handle<TabBtn>& tab : tabButtons)
      if (const TabBtn* t = tab.get(); t && t->object().name() == name) taken = true;
    if (!taken) return name;
    name = base + "#" + std::to_string(n);
  }
}

}  // namespace plumora
