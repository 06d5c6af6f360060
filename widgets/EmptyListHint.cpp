/*
 * Shows the hint when the list has no active child that is staying, and hides it otherwise.
 */
#include "widgets/EmptyListHint.h"

namespace plumora {

void EmptyListHint::Refresh() {
  Object* entries = list.get();
  Object* line = hint.get();
  if (!entries || !line) return;
  bool any = false;
  for (Object* child : entries->Children())
    if (child->activeSelf() && !child->destroyPending()) any = true;
  line->SetActive(!any);
}

}  // namespace plumora
