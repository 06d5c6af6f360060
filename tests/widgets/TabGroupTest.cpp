/*
 * Drives a row of tabs with pointer moves, taps and direct calls on the group, then checks the
 * events fired, the triggers each animator received and the group's selectedTab. The Tabs fixture
 * records selections and deselections in one shared list, so their order across tabs can be
 * compared. Several tests first select a tab and then clear events and histories, so that the
 * expectations cover just the step that follows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "tests/testkit/HeadlessWorld.h"
#include "widgets/TabGroup.h"

namespace plumora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A row of tabs in one group. Animators have no clips, so triggers stay set
// and the history shows every look given.
struct Tabs {
  // Declared before the world because members are destroyed in reverse order: the tab bindings
  // write here through this, so the list must outlive them.
  std::vector<std::string> events;
  testkit::HeadlessWorld w;
  UiInput input{w.world()};
  Object* canvas = nullptr;
  TabGroup* group = nullptr;
  std::vector<TabBtn*> tabs;

  // The tabs are built and wired inside the BuildScope, which closes as the constructor ends. The
  // bindings and sceneSelected are therefore in place before the group acts on a tab chosen in the
  // scene. sceneSelected is an index below count; a negative value leaves nothing selected.
  explicit Tabs(int count = 3, bool animators = true, int sceneSelected = -1) {
    World::BuildScope scope(w.world());
    canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    Object* row = w->CreateObject("Row", canvas);
    row->AddComponent<RectTransform>()->Stretch();
    group = row->AddComponent<TabGroup>();
    for (int i = 0; i < count; ++i) {
      Object* o = w->CreateObject("Tab" + std::to_string(i), row);
      o->AddComponent<RectTransform>()->Place({0, 0.5f}, {200, 120}, Centre(i));
      o->AddComponent<UiImage>();
      auto* tab = o->AddComponent<TabBtn>();
      if (animators) o->AddComponent<Animator>();  // after the TabBtn: found all the same
      std::string n = std::to_string(i);
      tab->onTabSelected.AddSceneBinding([this, n] { events.push_back("sel " + n); });
      tab->onTabDeSelected.AddSceneBinding([this, n] { events.push_back("desel " + n); });
      group->AddTab(tab);
      tabs.push_back(tab);
    }
    if (sceneSelected >= 0) group->selectedTab = Handle<TabBtn>(tabs[sceneSelected]);
  }
  static Vec2 Centre(int i) { return {150.f + 250.f * i, 0}; }
  // The same centre as the pointer sees it: tabs are anchored to the left edge at half height, and
  // 960 is half of the canvas height of 1920. Tab 1 is centred at x = 150 + 250 = 400 and, being
  // 200 wide, spans 300 to 500, which leaves 50 between neighbours.
  Vec2 CanvasPoint(int i) const { return {150.f + 250.f * i, 960}; }
  // Needs a fixture built with animators, as the component is used without a check.
  std::vector<std::string> History(int i) { return tabs[i]->object().GetComponent<Animator>()->history(); }
  void ClearHistories() {
    for (TabBtn* t : tabs) t->object().GetComponent<Animator>()->ClearHistory();
  }
};

TEST(TabGroup, ClicksSelectDeselectingTheOldTabFirstAndSettingLooksAfterTheEvents) {
  Tabs t;
  // What each event sees when it fires: the group's selection and the tab's look.
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    TabBtn* tab = t.tabs[i];
    tab->onTabSelected.AddListener([&t, &seen, tab] {
      seen.push_back(std::string(t.group->selectedTab.get() == tab ? "mine" : "other") +
                     (tab->object().GetComponent<Animator>()->IsTriggerSet("Selected") ? " looked" : " plain"));
    });
    tab->onTabDeSelected.AddListener([&t, &seen, tab] {
      seen.push_back(std::string("desel while ") + (t.group->selectedTab.get() == tab ? "mine" : "other"));
    });
  }

  t.input.Tap(t.CanvasPoint(0));
  EXPECT_THAT(t.events, ElementsAre("sel 0"));
  t.ClearHistories();
  t.events.clear();
  seen.clear();

  t.input.Tap(t.CanvasPoint(1));
  EXPECT_THAT(t.events, ElementsAre("desel 0", "sel 1"));
  // Deselection fires while the group still holds the old tab. When the new tab's event fires the
  // selection has moved, but its Selected trigger is not set yet.
  EXPECT_THAT(seen, ElementsAre("desel while mine", "mine plain"));
  EXPECT_EQ(t.group->selectedTab.get(), t.tabs[1]);
  // Tab 0 keeps its selected look while the pointer leaves; the new
  // selection gives it the normal look. Tab 1 is hovered, then selected.
  EXPECT_THAT(t.History(0), ElementsAre("reset Hover", "set Normal"));
  // The first Normal comes from leaving tab 0 and the second from entering tab 1, since both reset
  // the tabs that are not selected. Hover then replaces Normal, and the tap adds Selected.
  EXPECT_THAT(t.History(1), ElementsAre("set Normal", "set Normal", "reset Normal", "set Hover", "set Selected"));
  EXPECT_THAT(t.History(2), ::testing::Each("set Normal"));
  EXPECT_FALSE(t.History(2).empty());
}

TEST(TabGroup, SelectingTheSelectedTabAgainFiresDeselectionThenSelection) {
  Tabs t;
  t.group->OnTabSelected(t.tabs[2]);
  t.events.clear();
  t.ClearHistories();

  t.tabs[2]->GetActiveSelect();
  EXPECT_THAT(t.events, ElementsAre("desel 2", "sel 2"));
  // No Normal look here: the reset passes over the tab that the group holds as selected.
  EXPECT_THAT(t.History(2), ElementsAre("set Selected"));
  EXPECT_THAT(t.History(0), ElementsAre("set Normal"));
  EXPECT_THAT(t.History(1), ElementsAre("set Normal"));
}

TEST(TabGroup, EnteringTheSelectedTabGivesNoHoverAndLeavingKeepsItSelected) {
  Tabs t;
  t.group->OnTabSelected(t.tabs[1]);
  t.input.PointerMove({540, 1800});  // start away from every tab
  t.ClearHistories();

  t.input.PointerMove(t.CanvasPoint(1));
  EXPECT_THAT(t.History(1), IsEmpty());
  EXPECT_THAT(t.History(0), ElementsAre("set Normal"));

  t.input.PointerMove({540, 1800});
  // Leaving takes back the Hover trigger even though none was set; the reset to Normal then skips
  // the selected tab.
  EXPECT_THAT(t.History(1), ElementsAre("reset Hover"));
  EXPECT_EQ(t.group->selectedTab.get(), t.tabs[1]);
  EXPECT_THAT(t.events, ElementsAre("sel 1"));
}

TEST(TabGroup, EnteringAnotherTabHoversItAfterTheReset) {
  Tabs t;
  t.group->OnTabSelected(t.tabs[1]);
  t.ClearHistories();

  t.input.PointerMove(t.CanvasPoint(0));
  // Entering resets the unselected tabs, the entered one included, so its Normal trigger is taken
  // back before Hover is set; otherwise both would be pending.
  EXPECT_THAT(t.History(0), ElementsAre("set Normal", "reset Normal", "set Hover"));
  EXPECT_THAT(t.History(1), IsEmpty());
  t.input.PointerMove({540, 1800});
  EXPECT_THAT(t.History(0), ElementsAre("set Normal", "reset Normal", "set Hover", "reset Hover", "set Normal"));
}

TEST(TabGroup, ResetSelected) {
  {
    Tabs t;  // nothing selected: only the selection is cleared
    t.group->ResetSelected();
    EXPECT_THAT(t.events, IsEmpty());
    for (int i = 0; i < 3; ++i) EXPECT_THAT(t.History(i), IsEmpty());
    EXPECT_FALSE(t.group->selectedTab);
  }
  {
    Tabs t;
    t.group->OnTabSelected(t.tabs[0]);
    t.events.clear();
    t.ClearHistories();
    t.group->ResetSelected();
    EXPECT_THAT(t.events, ElementsAre("desel 0"));
    EXPECT_THAT(t.History(0), ElementsAre("set Normal"));
    EXPECT_FALSE(t.group->selectedTab);
  }
  {
    Tabs t;  // the selected tab is gone: nothing to fire
    t.group->OnTabSelected(t.tabs[0]);
    t.events.clear();
    t.w->Destroy(&t.tabs[0]->object());
    // After the step the group's handle no longer leads to a tab, so ResetSelected has nobody to
    // notify.
    t.w.Step();
    t.group->ResetSelected();
    EXPECT_THAT(t.events, IsEmpty());
    EXPECT_FALSE(t.group->selectedTab);
  }
}

TEST(TabGroup, ClearButtonDestroysTheTabsSilently) {
  Tabs t;
  t.group->OnTabSelected(t.tabs[1]);
  t.events.clear();
  // Handles rather than raw pointers, because a handle can still be tested after its object is
  // destroyed.
  std::vector<Handle<TabBtn>> handles(t.tabs.begin(), t.tabs.end());

  // The list and the selection are emptied at once, while the tabs are checked after a step. The
  // second look at events shows that their destruction fires no deselection either.
  t.group->ClearButton();
  EXPECT_THAT(t.events, IsEmpty());
  EXPECT_THAT(t.group->tabButtons, IsEmpty());
  EXPECT_FALSE(t.group->selectedTab);
  t.w.Step();
  for (auto& h : handles) EXPECT_FALSE(h);
  EXPECT_THAT(t.events, IsEmpty());
}

TEST(TabGroup, ATabSetInTheSceneIsSelectedWhenTheBuildEnds) {
  Tabs t(3, true, 2);  // the group wakes before its tabs
  // Selected as by a click, and a click on the selected tab deselects it first.
  EXPECT_THAT(t.events, ElementsAre("desel 2", "sel 2"));
  EXPECT_EQ(t.group->selectedTab.get(), t.tabs[2]);
  EXPECT_THAT(t.History(2), ElementsAre("set Selected"));
  EXPECT_THAT(t.History(0), ElementsAre("set Normal"));
}

TEST(TabGroup, AddTabAppendsAndJoinsTheGroup) {
  Tabs t(1);
  // Parented to the canvas and not to the row, so joining the group depends on AddTab and not on
  // the place in the tree.
  Object* o = t.w->CreateObject("Late", t.canvas);
  auto* late = o->AddComponent<TabBtn>();
  t.group->AddTab(late);
  ASSERT_EQ(t.group->tabButtons.size(), 2u);
  EXPECT_EQ(t.group->tabButtons[1].get(), late);
  EXPECT_EQ(late->tabGroup.get(), t.group);
}

// Without an animator each tab shows its selection through the mark the
// scene gave it; nothing else in the scene is touched, whatever its name.
TEST(TabGroup, TabsWithoutAnimatorShowTheirOwnSelectedMark) {
  Tabs t(2, false);
  Object* marks[2] = {t.w->CreateObject("Selected"), t.w->CreateObject("Selected")};
  for (int i = 0; i < 2; ++i) {
    marks[i]->SetActive(false);
    t.tabs[i]->selectedMark = marks[i]->handle();
  }
  // Shares its name with the marks but is no tab's selectedMark, so a lookup by name could wrongly
  // pick it.
  Object* stranger = t.w->CreateObject("Selected");

  t.group->OnTabSelected(t.tabs[1]);
  EXPECT_FALSE(marks[0]->activeSelf());
  EXPECT_TRUE(marks[1]->activeSelf());
  t.tabs[1]->HoverState(true);  // no hover look at all
  EXPECT_TRUE(marks[1]->activeSelf());

  t.group->OnTabSelected(t.tabs[0]);
  EXPECT_TRUE(marks[0]->activeSelf());
  EXPECT_FALSE(marks[1]->activeSelf()) << "the deselected tab hides its mark";
  // A hidden mark comes back with the selected look.
  t.tabs[0]->DeSelectedState();
  EXPECT_FALSE(marks[0]->activeSelf());
  t.tabs[0]->GetSelectState();
  EXPECT_TRUE(marks[0]->activeSelf());
  EXPECT_TRUE(stranger->activeSelf()) << "an object that is no tab's mark is left alone";
  EXPECT_EQ(t.group->selectedTab.get(), t.tabs[0]);
}

TEST(TabGroup, FreeNameNumbersATakenNameFromTwo) {
  Tabs t(3);
  t.tabs[1]->object().SetName("Dress");
  t.tabs[2]->object().SetName("Dress#2");
  EXPECT_EQ(t.group->FreeName("Hair"), "Hair");
  // Dress and Dress#2 are both taken by tab objects, so the numbering goes on to 3.
  EXPECT_EQ(t.group->FreeName("Dress"), "Dress#3");
  EXPECT_EQ(t.group->FreeName("Tab0"), "Tab0#2");
}

}  // namespace
}  // namespace plumora
