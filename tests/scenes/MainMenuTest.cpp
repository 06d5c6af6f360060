// The real main menu, reached through the real start scene, driven by taps.

#include <gtest/gtest.h>

#include "catalogue/NoteControl.h"
#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "engine/io/Base64.h"
#include "engine/render/TextCache.h"
#include "engine/services/LinkOpener.h"
#include "tests/scenes/MenuWorld.h"

namespace plumora {
namespace {

using testkit::MenuWorld;
using testkit::NumberedStages;
using testkit::StageCode;

// Plays the main menu as a player would and checks what it shows, stores and logs: stepping
// through stages, tag and favourites lists, player-made covers and the note. Each test picks its
// stages, launches the game, then alternates taps with frames or waits, because some effects come
// within the tap and others only after a frame or a finished load. Stages are told apart by the
// red channel of their title picture, for example 10 for the first and 70 for the fourth. Links
// end in a recording opener, which keeps each address and answers as the test tells it to.
class RecordingOpener : public LinkOpener {
 public:
  bool Open(const std::string& url) override {
    urls.push_back(url);
    return starts;
  }
  std::vector<std::string> urls;
  bool starts = true;  // false: no browser could be started
};

// The opener is installed for the length of one test and taken out in TearDown, before the members
// are destroyed, so the global hook does not outlive the object it points to.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { LinkOpener::Install(&opener); }
  void TearDown() override { LinkOpener::Install(nullptr); }
  // Reloads are counted from the log; a test takes the count before a tap and compares it
  // afterwards.
  std::size_t Reloads(const std::string& bundle) { return m.net.log().Count("CallReload" + bundle); }
  // Which of First, Prev, Next, Last can be pressed.
  std::vector<bool> Steps() {
    // The lookup finds active objects only, so these four buttons must stay active even when they
    // cannot be pressed. On the first of several stages the result is false, false, true, true.
    std::vector<bool> out;
    for (const char* name : {"First", "Prev", "Next", "Last"})
      out.push_back(m.Find(name)->GetComponent<Button>()->IsInteractable());
    return out;
  }

  RecordingOpener opener;
  MenuWorld m;
};

TEST_F(MainMenuTest, FirstVisitShowsPageOneAndSteppingClampsAtBothEnds) {
  m.UseStages(NumberedStages(4));
  m.Launch();
  ASSERT_TRUE(m.ShowsStage(0));
  EXPECT_EQ(m.Page(), "1/4");
  m.net.headless().Step();
  EXPECT_EQ(m.Chips(), (std::vector<std::string>{"cute", "green"}));
  // Being shown is what creates a stage's favourite key, with value 0. Stages not yet shown must
  // have no key at all.
  for (auto& s : m.stages) EXPECT_EQ(m.net.prefs().HasKey(SaveKeys::Favourite(s.name)), s.name == "forest") << s.name;
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite("forest")), 0);

  // Stepping back is disabled on the first stage, forward on the last.
  using Flags = std::vector<bool>;
  EXPECT_EQ(Steps(), (Flags{false, false, true, true}));
  // Back on the first stage: nothing happens, not even a reload of its pictures.
  std::size_t before = Reloads("forest_cover");
  m.TapAndStep("Prev");
  m.TapAndStep("First");
  EXPECT_EQ(m.Page(), "1/4");
  EXPECT_EQ(Reloads("forest_cover"), before);

  m.TapAndStep("Next");
  // This waits until the title's red channel is 10 + 20 * 1 = 30, since the picture may come some
  // frames after the page text.
  ASSERT_TRUE(m.ShowsStage(1));
  EXPECT_EQ(m.Page(), "2/4");
  EXPECT_EQ(Steps(), (Flags{true, true, true, true}));
  m.net.headless().Step();
  EXPECT_EQ(m.Chips(), (std::vector<std::string>{"blue"})) << "the previous stage's chips are gone";

  m.TapAndStep("Last");
  ASSERT_TRUE(m.ShowsStage(3));
  EXPECT_EQ(m.Page(), "4/4");
  EXPECT_EQ(Steps(), (Flags{true, true, false, false}));
  before = Reloads("s03_cover");
  m.TapAndStep("Next");
  EXPECT_EQ(m.Page(), "4/4");
  EXPECT_EQ(Reloads("s03_cover"), before);

  // Targets far outside the catalogue must end on the nearest end. The smallest int is the hardest
  // case, as merely negating it would overflow.
  m.menu().GotoStage(-100);
  EXPECT_EQ(m.Page(), "1/4");
  m.menu().GotoStage(100);
  EXPECT_EQ(m.Page(), "4/4");
  m.menu().GotoStage(std::numeric_limits<int>::min());
  EXPECT_EQ(m.Page(), "1/4");
  ASSERT_TRUE(m.ShowsStage(0));
}

TEST_F(MainMenuTest, ACatalogueOfOneStageHasNoStepToTake) {
  m.UseStages(NumberedStages(1));
  m.Launch();
  ASSERT_TRUE(m.ShowsStage(0));
  // The only stage is the first and the last at once, so both directions are closed.
  EXPECT_EQ(Steps(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(MainMenuTest, PicturesOfAStageSteppedPastNeverShowOverTheNextOne) {
  m.UseStages(NumberedStages(6));
  m.Launch();
  ASSERT_TRUE(m.ShowsStage(0));
  // Stage 3's cover bundle is loaded already, so its pictures come at once.
  DataStorage::Instance->ReloadAssetBundle("s03_cover", nullptr);
  ASSERT_TRUE(m.net.RunUntil([&] { return DataStorage::Instance->Find("s03_cover")->isLoaded; }));
  // Three steps inside one frame: the covers of stages 1 and 2 arrive after
  // stage 3 is shown.
  m.Tap("Next");
  m.Tap("Next");
  m.Tap("Next");
  EXPECT_EQ(m.Page(), "4/6");
  ASSERT_TRUE(m.ShowsStage(3));
  // Leaves time for the late covers to arrive. Checked at once, the title could be right merely
  // because nothing had yet overwritten it.
  m.net.RunFor(0.3);
  EXPECT_EQ(m.ShownTitle(), StageCode(3));
  // All three stages stepped onto have the tag blue, so a single chip also shows that the passed
  // stages left none behind.
  EXPECT_EQ(m.Chips(), (std::vector<std::string>{"blue"}));
  for (const char* cover : {"seaside_cover", "s02_cover", "s03_cover"})
    EXPECT_FALSE(DataStorage::Instance->Find(cover)->isLoaded) << cover << " unloaded after use";
}

TEST_F(MainMenuTest, ReturningFromAStageShowsItsPageAndAStageNotInTheCatalogueShowsNothing) {
  m.UseStages(NumberedStages(4));
  m.Launch();
  m.TapAndStep("Next");
  m.TapAndStep("Next");
  ASSERT_TRUE(m.ShowsStage(2));
  m.Tap("Play");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.net.world().sceneName() == kPlayScene; }));
  EXPECT_EQ(GameControl::Instance->currentStage, "s02") << "the catalogue name, unchanged";

  // A tap fails when something lies over its target, so the transition cover has to be gone first.
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Uncovered() && m.Find("Home"); }));
  m.Tap("Home");
  m.TapAndStep("Yes");
  // An empty handle is enough here: the play scene came in between, so no earlier menu can be
  // taken for the new one.
  ASSERT_TRUE(m.BackInMenu(Handle<MainMenu>()));
  EXPECT_EQ(m.Page(), "3/4");
  EXPECT_TRUE(m.ShowsStage(2));

  // A stage the catalogue no longer lists: nothing is shown until a step,
  // and either step starts from before the first stage.
  GameControl::Instance->currentStage = "gone";
  // This goes from menu to menu, where the scene name alone cannot tell old from new. The handle
  // turning null shows that the old menu is gone.
  Handle<MainMenu> old(&m.menu());
  GameControl::Instance->GoToMainMenu(nullptr);
  ASSERT_TRUE(m.BackInMenu(old)) << "the cover lifts all the same";
  EXPECT_EQ(m.menu().currentStage, -1);
  EXPECT_EQ(m.Page(), "");
  EXPECT_EQ(m.ShownTitle(), -1);
  EXPECT_EQ(Steps(), (std::vector<bool>{true, true, true, true})) << "either way steps onto the catalogue";
  m.Tap("Play");
  // Gives a scene change time to happen, so that staying in the menu means something.
  m.net.RunFor(0.8);
  EXPECT_EQ(m.net.world().sceneName(), kMainMenuScene) << "nothing to play";
  // From index -1 even a step back lands on index 0, the first page.
  m.TapAndStep("Prev");
  EXPECT_EQ(m.Page(), "1/4");
  EXPECT_TRUE(m.ShowsStage(0));
}

TEST_F(MainMenuTest, TagsMatchExactlyAndTheHeadingShowsTheWordInCapitals) {
  // Near misses surround the tag cute: a capital letter, a trailing space and a longer word. Only
  // forest and s03 carry it exactly.
  m.UseStages({{"forest", {"cute", "green"}},
               {"seaside", {"blue"}},
               {"s02", {"Cute", "blue"}},
               {"s03", {"cute"}},
               {"s04", {"cute ", "cuter"}},
               {"s05", {}}});
  m.Launch();
  m.net.headless().Step();
  // Stays null when no chip matches, and the tap below then reports a failure.
  Object* cute = nullptr;
  for (Object* chip : m.Find("Tags")->Children())
    if (chip->activeSelf() && chip->Find("Text")->GetComponent<Text>()->text == "cute") cute = chip;
  m.Tap(cute);
  m.net.headless().Step();
  ASSERT_TRUE(m.PanelOpen());
  EXPECT_EQ(m.list().header->text, "Search for [CUTE]");
  EXPECT_EQ(m.EntryNames(), (std::vector<std::string>{"forest", "s03"}));
  for (SubCover* e : m.Entries()) EXPECT_FALSE(e->favBtn->activeSelf()) << "no un-favourite in a tag list";
  EXPECT_TRUE(m.EntriesPictured());
  EXPECT_EQ(m.PageLabels(), (std::vector<std::string>{"1"}));

  // The main menu behind the panel does not take taps.
  RebuildLayouts(m.net.world());
  Rect play = RectOf(*m.Find("Play"));
  // The tap helper would fail here, as it insists on hitting its target. The ray is cast by hand
  // instead, and the hit object's parents are followed up to look for the panel.
  Object* hit = UiInput(m.net.world()).Raycast({play.x + play.width / 2, play.y + play.height / 2});
  bool onPanel = false;
  for (Object* h = hit; h; h = h->parent()) onPanel = onPanel || h == m.list().subPanel.get();
  EXPECT_TRUE(onPanel);
  m.TapAndStep("Close");
  EXPECT_FALSE(m.PanelOpen());
  EXPECT_EQ(m.Page(), "1/6");

  m.TapAndStep("Next");
  m.TapAndStep("Next");
  ASSERT_TRUE(m.ShowsStage(2));
  m.net.headless().Step();
  ASSERT_EQ(m.Chips(), (std::vector<std::string>{"Cute", "blue"}));
  m.Tap(m.Find("Tags")->child(1));  // child 0 is the template
  m.net.headless().Step();
  EXPECT_EQ(m.list().header->text, "Search for [CUTE]");
  // The heading is the same as for cute, but the match uses the tag as written, so only the stage
  // with the capital letter is listed.
  EXPECT_EQ(m.EntryNames(), (std::vector<std::string>{"s02"}));

  m.TapAndStep("Close");
  m.TapAndStep("Last");
  ASSERT_TRUE(m.ShowsStage(5));
  m.net.headless().Step();
  EXPECT_TRUE(m.Chips().empty()) << "a stage without tags has no chips";

  // Playing from a list enters the stage under its lower-case name.
  m.menu().GotoStart();
  m.net.headless().Step();
  m.Tap(m.Find("Tags")->child(1));
  m.net.headless().Step();
  // Entry 1 of forest and s03 is s03. The button is looked up inside the entry because the main
  // menu has a Play of its own.
  m.Tap(m.Entries().at(1)->object().FindDescendant("Play"));
  ASSERT_TRUE(m.net.RunUntil([&] { return m.net.world().sceneName() == kPlayScene; }));
  EXPECT_EQ(GameControl::Instance->currentStage, "s03");
}

// A tag list's heading fits beside the close button, however long its word.
TEST_F(MainMenuTest, TheListHeadingKeepsClearOfTheCloseButton) {
  // The long word comes first and the short one second, so the checks after the loop also show
  // that the heading recovers from a long word.
  m.UseStages({{"forest", {"sweetiecafeschool", "cute"}}, {"seaside", {"blue"}}, {"s02", {"blue"}}});
  m.Launch();
  m.net.headless().Step();
  for (std::size_t chip : {1u, 2u}) {
    m.Tap(m.Find("Tags")->child(chip));
    m.net.headless().Step();
    ASSERT_TRUE(m.PanelOpen());
    Text* header = m.list().header.get();
    SCOPED_TRACE(header->text);
    RebuildLayouts(m.net.world());
    Rect heading = RectOf(header->object()), close = RectOf(*m.Find("Close"));
    EXPECT_LT(heading.x + heading.width, close.x) << "the heading's box ends before the button";
    // Text that wraps is measured against the width of its box, and a single line with 0, for no
    // limit. Either way the result must fit the box.
    Vec2 text = TextCache::Measure(header->text, header->fontSize, header->bold, header->wrap ? heading.width : 0);
    EXPECT_LE(text.x, heading.width) << "the words fit their box";
    EXPECT_LE(text.y, heading.height);
    EXPECT_GE(header->fontSize, 40);
    m.TapAndStep("Close");
  }
  EXPECT_EQ(m.list().header->text, "Search for [CUTE]");
  EXPECT_FALSE(m.list().header->wrap) << "one line while it fits";
  m.TapAndStep("FavList");
  EXPECT_EQ(m.list().header->fontSize, 76) << "a short heading keeps the heading size";
}

TEST_F(MainMenuTest, FavouritesToggleAndUnfavouritingFromTheListHidesTheMark) {
  m.Launch();
  // No favourites: the heading, one page (its button not shown), no entries.
  m.TapAndStep("FavList");
  ASSERT_TRUE(m.PanelOpen());
  EXPECT_EQ(m.list().header->text, "Favorites");
  // The single page still has a tab in the group, which is why a label is found although the row
  // of buttons is not active.
  EXPECT_EQ(m.PageLabels(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(m.MarkedPage(), 0);
  EXPECT_EQ(m.Find("Pages"), nullptr) << "one page shows no page buttons";
  EXPECT_TRUE(m.EntryNames().empty());
  m.net.headless().Step();
  EXPECT_TRUE(m.Find("EmptyHint"));
  m.TapAndStep("Close");

  // The mark belongs to the menu itself, not to a stage, so this pointer stays good while stepping
  // between stages.
  Object* mark = m.menu().favActiveBtn.get();
  EXPECT_FALSE(mark->activeSelf());
  m.Tap("FavBtn");
  // Checked without a frame in between: the mark and the saved value must change within the tap
  // itself.
  EXPECT_TRUE(mark->activeSelf());
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite("forest")), 1);
  m.Tap("FavBtn");  // now under the filled heart, which lets the tap through
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite("forest")), 0);
  // The third tap leaves forest a favourite, which the rest of the test builds on.
  m.Tap("FavBtn");
  EXPECT_TRUE(m.net.log().Contains("forest"));

  m.TapAndStep("Next");
  EXPECT_FALSE(mark->activeSelf()) << "seaside is no favourite";
  m.TapAndStep("Prev");
  EXPECT_TRUE(mark->activeSelf());

  m.TapAndStep("FavList");
  ASSERT_EQ(m.EntryNames(), (std::vector<std::string>{"forest"}));
  EXPECT_TRUE(m.Entries()[0]->favBtn->activeSelf());
  EXPECT_TRUE(m.EntriesPictured());
  m.Tap(m.Entries()[0]->favBtn.get());
  EXPECT_FALSE(mark->activeSelf()) << "hidden at once";
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite("forest")), 0);
  // The mark goes at once, but the removed entry is gone from the list only after a frame.
  m.net.headless().Step();
  EXPECT_TRUE(m.EntryNames().empty());
  EXPECT_EQ(m.PageLabels(), (std::vector<std::string>{"1"}));
  EXPECT_TRUE(m.PanelOpen());
}

// Un-favouriting another stage from the list leaves the shown stage's mark.
TEST_F(MainMenuTest, UnfavouritingAStageNotShownKeepsTheShownStagesMark) {
  m.Launch();
  // Written straight to the saved values, so forest becomes a favourite without a tap on its
  // heart.
  m.net.prefs().SetInt(SaveKeys::Favourite("forest"), 1);
  m.TapAndStep("Next");
  m.Tap("FavBtn");
  Object* mark = m.menu().favActiveBtn.get();
  ASSERT_TRUE(mark->activeSelf());
  m.TapAndStep("FavList");
  ASSERT_EQ(m.EntryNames(), (std::vector<std::string>{"forest", "seaside"}));
  // Entry 0 is forest while the menu behind shows seaside, so the mark must follow the stage shown
  // and not the entry tapped.
  m.Tap(m.Entries()[0]->favBtn.get());
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite("forest")), 0);
  EXPECT_TRUE(mark->activeSelf()) << "seaside is still a favourite";
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite("seaside")), 1);
}

// The catalogue is loaded for each use (the stage list, the note) and unloaded
// after it, keeping the records read from it.
TEST_F(MainMenuTest, TheCatalogueIsUnloadedAfterEachUse) {
  m.Launch();
  m.Relaunch();  // no note this time: the stage list alone
  // True when the bundle is marked as not loaded, yet the object is kept and what was read from it
  // is still alive.
  auto unloadedKeepingRecords = [&] {
    const AssetConfig* catalogue = DataStorage::Instance->Find("gamesetting");
    return catalogue && !catalogue->isLoaded && catalogue->bundle && catalogue->bundle->Life()->Alive();
  };
  // Holding the old bundle keeps its address from being used again, so a different pointer below
  // proves a new load.
  std::shared_ptr<Bundle> listed = DataStorage::Instance->Find("gamesetting")->bundle;
  EXPECT_TRUE(unloadedKeepingRecords());
  m.Tap("NoteBtn");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("NotePopup") != nullptr; }, 5));
  EXPECT_NE(DataStorage::Instance->Find("gamesetting")->bundle, listed) << "loaded again for the note";
  EXPECT_TRUE(unloadedKeepingRecords());
}

TEST_F(MainMenuTest, TheFavouritesListPagesByFive) {
  m.UseStages(NumberedStages(11));
  m.Launch();
  // The range is half open: from 5 to 6 gives the sixth stage alone.
  auto names = [&](int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(m.stages[static_cast<std::size_t>(i)].name);
    return out;
  };
  // Writes all eleven values, zeros included, so no favourite is left over from the case before.
  auto favourite = [&](int count) {
    for (int i = 0; i < 11; ++i) m.net.prefs().SetInt(SaveKeys::Favourite(m.stages[i].name), i < count ? 1 : 0);
  };

  struct Case {
    int favourites;
    std::vector<std::string> pages;
    std::vector<int> sizes;
  };
  // The sizes sit around the page limit: exactly one full page, one entry over, and two full
  // pages.
  const Case cases[] = {{5, {"1"}, {5}}, {6, {"1", "2"}, {5, 1}}, {10, {"1", "2"}, {5, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.favourites);
    favourite(c.favourites);
    // The page lines checked below must come from this opening of the list, not from an earlier
    // one.
    m.net.log().Clear();
    m.TapAndStep("FavList");
    EXPECT_EQ(m.PageLabels(), c.pages);
    EXPECT_EQ(m.MarkedPage(), 0);
    EXPECT_EQ(m.Find("Pages") != nullptr, c.pages.size() > 1);
    EXPECT_EQ(m.EntryNames(), names(0, c.sizes[0]));
    EXPECT_TRUE(m.EntriesPictured());
    // Full pages are logged as they are cut; a short last page is not.
    EXPECT_TRUE(m.net.log().Contains("Page : 1"));
    EXPECT_EQ(m.net.log().Contains("Page : 2"), c.sizes.size() == 2 && c.sizes[1] == 5);
    if (c.sizes.size() == 2) {
      // Pages count from 0, so this is the button labelled 2.
      m.TapPage(1);
      EXPECT_EQ(m.EntryNames(), names(5, 5 + c.sizes[1]));
      EXPECT_EQ(m.MarkedPage(), 1);
      EXPECT_TRUE(m.EntriesPictured());
    }
    m.TapAndStep("Close");
  }

  // Six: un-favouriting the only entry of the last page leaves one page, shown and marked.
  favourite(6);
  m.TapAndStep("FavList");
  m.TapPage(1);
  ASSERT_EQ(m.EntryNames(), names(5, 6));
  // Takes away s05, the sixth favourite. The second page would be empty, so the list has to fall
  // back to page 0 instead of staying on index 1.
  m.Tap(m.Entries()[0]->favBtn.get());
  m.net.headless().Step();
  EXPECT_EQ(m.PageLabels(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(m.MarkedPage(), 0);
  EXPECT_EQ(m.Find("Pages"), nullptr) << "down to one page: the page buttons go";
  EXPECT_EQ(m.EntryNames(), names(0, 5));
  EXPECT_EQ(m.net.prefs().GetInt(SaveKeys::Favourite(m.stages[5].name)), 0);
  m.TapAndStep("Close");

  // Ten: un-favouriting on the first page pulls the next page's first entry up.
  favourite(10);
  m.TapAndStep("FavList");
  m.Tap(m.Entries()[0]->favBtn.get());
  m.net.headless().Step();
  // With forest gone nine are left: the first page fills up again to five and the second keeps
  // four.
  EXPECT_EQ(m.EntryNames(), names(1, 6));
  EXPECT_EQ(m.PageLabels(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(m.MarkedPage(), 0);
  m.TapPage(1);
  EXPECT_EQ(m.EntryNames(), names(6, 10));
}

TEST_F(MainMenuTest, CoversArrivingAfterThePageWasTurnedSetNoPictures) {
  m.UseStages(NumberedStages(11));
  m.Launch();
  for (int i = 0; i < 10; ++i) m.net.prefs().SetInt(SaveKeys::Favourite(m.stages[i].name), 1);
  // Loads made during launch are already in the log, so only the increase counts: five covers for
  // each of two pages make 10.
  std::size_t done = m.net.log().Count("Done");
  // Page 1's covers are loading when page 2 replaces its entries.
  m.Tap("FavList");
  // Handles turn null when their entry is destroyed; plain pointers would dangle after the page is
  // turned.
  std::vector<Handle<SubCover>> first;
  for (SubCover* e : m.Entries()) {
    first.emplace_back(e);
    EXPECT_EQ(MenuWorld::Code(e->titleImg.get()), -1) << "not loaded yet";
  }
  ASSERT_EQ(first.size(), 5u);
  m.TapPage(1);
  for (auto& h : first) EXPECT_EQ(h.get(), nullptr) << "page 1's entries are gone";
  EXPECT_EQ(m.EntryNames(), (std::vector<std::string>{"s05", "s06", "s07", "s08", "s09"}));
  // Every cover load finishes: the five late ones and page 2's.
  ASSERT_TRUE(m.net.RunUntil([&] { return m.net.log().Count("Done") >= done + 10; }));
  m.net.headless().Step(2);
  ASSERT_TRUE(m.EntriesPictured()) << "each entry shows its own stage";
  for (int i = 0; i < 10; ++i) {
    const AssetConfig* cover = DataStorage::Instance->Find(m.stages[i].name + "_cover");
    EXPECT_FALSE(cover->isLoaded) << m.stages[i].name << ": even a late cover is unloaded";
  }
  ASSERT_TRUE(m.ShowsStage(0)) << "the main menu kept its own pictures";
}

TEST_F(MainMenuTest, APlayerMadeCoverReplacesTheBundlesAndBadOnesAreLogged) {
  m.Launch();
  // Kept for the whole test as the picture to compare with whenever a bad player cover falls back
  // to the bundle's.
  SpriteRef bundleCover = m.menu().coverImg->sprite;
  ASSERT_TRUE(bundleCover);

  // A 4 x 5 half-transparent picture: shown opaque, at its own size.
  auto png = EncodePng(testkit::SolidImage(4, 5, 200, 40, 90, 100));
  m.net.prefs().SetString(SaveKeys::PlayerCover("forest"), EncodeBase64(png));
  // Stepping away and back shows the stage anew, which is when the changed cover is picked up.
  m.TapAndStep("Next");
  m.TapAndStep("Prev");
  ASSERT_TRUE(m.ShowsStage(0));
  const Sprite* own = m.menu().coverImg->sprite.get();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->Width(), 4);
  EXPECT_EQ(own->Height(), 5);
  // The four bytes of one pixel: the colours stay as they were, while the alpha goes from 100 to
  // 255.
  EXPECT_EQ(std::vector<int>(own->image->At(1, 1), own->image->At(1, 1) + 4), (std::vector<int>{200, 40, 90, 255}));
  EXPECT_EQ(m.ShownTitle(), StageCode(0)) << "the title always comes from the bundle";

  // The favourites list shows it too.
  m.Tap("FavBtn");
  m.TapAndStep("FavList");
  ASSERT_TRUE(m.EntriesPictured());
  EXPECT_EQ(m.Entries()[0]->coverImg->sprite->Width(), 4);
  m.TapAndStep("Close");

  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  // Text and the part of the log line it must cause. The second text has 11 characters and no
  // padding, while Base64 comes in groups of four. The encoded word and the half picture decode
  // well but fail as PNG.
  const std::pair<std::string, const char*> bad[] = {
      {"not base64 at all!", "is not Base64"},
      {"iVBORw0KGgo", "is not Base64"},
      {EncodeBase64(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}), "is not a usable PNG"},
      {EncodeBase64(truncated), "is not a usable PNG"},
      {"", "is not a usable PNG"},
  };
  for (auto& entry : bad) {
    const std::string& text = entry.first;
    const char* line = entry.second;
    SCOPED_TRACE(line);
    // Several cases cause the same line, so one left from the round before would satisfy the wait
    // too early.
    m.net.log().Clear();
    m.net.prefs().SetString(SaveKeys::PlayerCover("forest"), text);
    m.TapAndStep("Next");
    m.TapAndStep("Prev");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.log().ContainsPart(line); }, 5));
    m.net.headless().Step();
    const Sprite* shown = m.menu().coverImg->sprite.get();
    ASSERT_TRUE(shown);
    // Pixels are compared, not pointers, because the bundle's cover may have been loaded again as
    // a new object.
    EXPECT_EQ(*shown->image, *bundleCover->image) << "the bundle's cover instead";
    EXPECT_FALSE(m.menu().LoadCover("forest"));
  }
  EXPECT_FALSE(m.menu().LoadCover("seaside")) << "no key, no cover";
}

TEST_F(MainMenuTest, TheNoteOpensOnceAfterANewCatalogueAndItsLinksGoToTheOpener) {
  m.Launch(true);
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("NotePopup") != nullptr; }, 5));
  EXPECT_FALSE(GameControl::Instance->callNote);
  // Gives a second popup time to appear before they are counted among the root objects.
  m.net.RunFor(0.3);
  int popups = 0;
  for (Object* root : m.net.world().Roots()) popups += root->name() == "NotePopup";
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(m.Find("NotePopup")->FindDescendant("Title")->GetComponent<Text>()->text, "News");
  // The close button: inside the card, clear of the title, its picture its only disc.
  {
    RebuildLayouts(m.net.world());
    Object* popup = m.Find("NotePopup");
    Rect card = RectOf(*popup->FindDescendant("NoteCard")), title = RectOf(*popup->FindDescendant("Title"));
    Object* closeButton = popup->FindDescendant("NoteClose");
    Rect close = RectOf(*closeButton);
    EXPECT_GE(close.x, card.x);
    EXPECT_LE(close.x + close.width, card.x + card.width);
    EXPECT_LE(close.y + close.height, card.y + card.height);
    EXPECT_GE(close.x, title.x + title.width) << "beside the title, not over it";
    auto* face = closeButton->GetComponent<UiImage>();
    ASSERT_TRUE(face->sprite);
    EXPECT_EQ(face->sprite->name, "close");
    // The count takes in the button's own image, so 1 means that no child draws another.
    EXPECT_EQ(closeButton->GetComponentsInChildren<UiImage>().size(), 1u);
  }

  // The popup covers the menu; its first link goes to the system, as is.
  m.Tap("Link");
  EXPECT_EQ(opener.urls, (std::vector<std::string>{"https://example.org/plumora"}));
  m.TapAndStep("NoteClose");
  EXPECT_EQ(m.Find("NotePopup"), nullptr);
  m.TapAndStep("Next");
  // The page moving on shows that the menu takes taps again once the note is closed.
  EXPECT_EQ(m.Page(), "2/2");

  // Back from a stage: no note.
  m.Tap("Play");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.net.world().sceneName() == kPlayScene && m.Uncovered(); }));
  m.Tap("Home");
  m.TapAndStep("Yes");
  ASSERT_TRUE(m.BackInMenu(Handle<MainMenu>()));
  m.net.RunFor(0.3);
  EXPECT_EQ(m.Find("NotePopup"), nullptr);

  // A later run with the same catalogue: no note until the player asks.
  m.Relaunch();
  m.net.RunFor(0.3);
  EXPECT_EQ(m.Find("NotePopup"), nullptr);
  m.Tap("NoteBtn");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("NotePopup") != nullptr; }, 5));

  // Links that are not web links never reach the opener.
  auto* note = m.Find("NotePopup")->GetComponent<NoteControl>();
  // Called directly, so that any text can be tried. The last one has a permitted scheme but
  // contains a space, and is refused with the same line.
  for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "--version", "https://a b"}) {
    note->OpenLink(link);
    EXPECT_TRUE(m.net.log().Contains(std::string("refused to open a link that is not http or https: ") + link));
  }
  // Still the single address from the tap on the note's own link.
  EXPECT_EQ(opener.urls.size(), 1u);

  // A web link with no browser to take it is told in a dialog.
  opener.starts = false;
  note->OpenLink("https://example.com/more");
  m.net.headless().Step();
  ASSERT_TRUE(Warning::Instance && Warning::Instance->warningPanel->activeSelf());
  EXPECT_EQ(Warning::Instance->description->text, "cannot open https://example.com/more");
}

}  // namespace
}  // namespace plumora
