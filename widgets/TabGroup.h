#pragma once
// A group of tab buttons with at most one selected. The group fires the
// buttons' selection and deselection events and sets their looks.
//
// A selected button set in the scene is selected, with its events, when the
// group wakes (at the end of the scene build or template copy that made it,
// so every reference set in the scene is in place). Listeners that other
// components add at run time in their own Awake may come too late for that
// first selection; scene bindings always see it.
//
// Ownership: a component; the buttons are weak references. Buttons leave
// `tabButtons` only through ClearButton.
// \threadsafety main thread only; events run inside the calls that fire them.

#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "widgets/TabBtn.h"

namespace plumora {

class TabGroup : public Component {
 public:
  // The group's buttons in order (those listed in the scene, then AddTab's).
  std::vector<Handle<TabBtn>> tabButtons;
  // The selected button, or none. May also hold a template button that is
  // not in tabButtons.
  Handle<TabBtn> selectedTab;

  // Appends the button and makes this its group. Null does nothing.
  void AddTab(TabBtn* button);
  // Deselects the previous button (its onTabDeSelected, even when it is the
  // given one), makes the button selected, fires its onTabSelected, gives the
  // others the normal look and the button the selected look. Null does nothing.
  void OnTabSelected(TabBtn* button);
  // The hover look on the button unless it is the selected one.
  void OnTabEnter(TabBtn* button);
  // The hover look off, then ResetTabs.
  void OnTabExit(TabBtn* button);
  // The normal look on every listed button but the selected one.
  void ResetTabs();
  // Fires the selected button's onTabDeSelected and gives it the normal
  // look (when there is one still alive); then no button is selected.
  void ResetSelected();
  // Destroys every listed button's object (at the end of the frame), empties
  // the list and forgets the selection. Fires nothing.
  void ClearButton();
  // `base`, or `base` with "#2", "#3"... when a listed button has that name:
  // copies of one template get unique names after their role.
  std::string FreeName(const std::string& base) const;

  void Awake() override;
};

}  // namespace plumora
