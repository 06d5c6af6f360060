#pragma once
// Builders of the standard widget trees, for the scene builders: the dialog,
// the loading bar, a tab button with its looks and a pair of scroll buttons.
// Each returns the widget's component; its object is `->object()`. Every
// builder holds Awake back until its tree is complete, so they may be called
// inside a scene builder or at run time alike.
//
// Looks are the theme's soft pastel rounded cards; sizes are canvas units. A
// tree made here is not a template by itself: a template is a Prefab whose
// build calls these builders (see widgets/Layout.h).
//
// Ownership: the objects belong to `parent` (a root when null).
// \threadsafety main thread only.

#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Selectable.h"
#include "widgets/ImgBtn.h"
#include "widgets/LoadingBar.h"
#include "widgets/ScrollControl.h"
#include "widgets/TabBtn.h"
#include "widgets/Layout.h"
#include "widgets/Theme.h"
#include "widgets/Warning.h"

namespace plumora {

// The dialog: a full-screen object "Dialog" (stretched over `parent`) holding
// the Warning, and under it, all hidden:
//   WarningPanel (dimmed backdrop that takes the pointer)
//     Card (860 wide, centred, as tall as what it shows): Message (wrapped,
//     as tall as its text) and under it the rows YNPanel (Yes, No),
//     RetryPanel (Retry), WarnPanel (OK) and ContinuePanel (Continue).
// Yes, Retry and Continue call DoAction, No and OK call CancelAction (a
// warning stores no action, so OK only closes). Rows shown together stack.
// Put it last under the canvas so that it covers the scene. `card` places the
// card (its height is always its content's): centred unless a scene needs
// the middle of the screen clear.
Warning* BuildDialog(World& world, Object* parent, const Place& card = Place::At(Anchor::Centre, {860, 0}));

// "LoadingBar" (800 x 130, centred in `parent`; move it with its
// RectTransform): "Detail", a text line at the top, and "Bar", an 800 x 40
// slider (0..1) at the bottom that the pointer cannot move.
LoadingBar* BuildLoadingBar(World& world, Object* parent);

struct TabButtonLook {
  std::string name = "Tab";
  Vec2 size{200, 120};
  std::string label;         // empty: no label
  float fontSize = 44;
  bool icon = false;         // an "Icon" image child driven by an ImgBtn on the tab
};

// The normal, hover and selected looks as trigger clips on `animator`: the
// object's own UiImage tints towards the look's colour and a child "Mark"
// (when present) fades in for the selected look. No clip exceeds 0.2 s.
void AddTabLooks(Animator& animator, const Theme& theme = DefaultTheme());

// A tab button: a rounded image taking the pointer, a "Mark" strip along the
// bottom edge shown when selected, the optional icon and label, an Animator
// with AddTabLooks and the TabBtn. Not yet in a group: use TabGroup::AddTab
// (or set tabGroup for a template).
TabBtn* BuildTabButton(World& world, Object* parent, const TabButtonLook& look = {});

// The two buttons of a scroll control, "Next" and "Prev", under `parent`
// (placed at its centre; move them with their RectTransforms). A press
// (PointerTrigger onDown) calls MoveNext / MovePrev, a release (onUp) Stop;
// their animators get "Active" / "InActive" clips and become the control's
// nextBtn and preBtn. The arrows follow the control's direction.
struct ScrollButtons {
  PointerTrigger* next = nullptr;
  PointerTrigger* prev = nullptr;
};
ScrollButtons BuildScrollButtons(World& world, Object* parent, ScrollControl& control, Vec2 size = {120, 120});

}  // namespace plumora
