// End-to-end tests of the real play scene: stage download, building, modes,
// the reset question and leaving, driven by presses from the main menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "content/SceneControl.h"
#include "records/SaveKeys.h"
#include "engine/io/BundleCache.h"
#include "engine/render/TextCache.h"
#include "engine/ui/RectTransform.h"
#include "tests/scenes/PlayWorld.h"

namespace plumora {
namespace {

using testkit::PlayWorld;
using Strings = std::vector<std::string>;

const Strings kForestBundles = {"forest_skin",    "forest_eyes",  "forest_hair",  "forest_brow",
                                "forest_oldeye",  "forest_dress", "forest_catskin", "forest_dress",
                                "forest_subbg",   "forest_subprop", "forest_subeffect"};

class PlaySceneTest : public ::testing::Test {
 protected:
  PlayWorld m;
  void SetUp() override {
    // The stage's own paths: the house interstitial after the build would lie
    // over the scene (the advertisements are tested in tests/view).
    m.config.ads = false;
    // meadow: a stage without characters and without stage background bundles.
    m.UseStages({{"forest", {"cute"}}, {"seaside", {"blue"}}, {"meadow", {"green"}}}, [](const std::filesystem::path& tree) {
      std::ofstream(tree / "stages/meadow/stagesetting/Stage.json", std::ios::trunc)
          << R"({ "stageName": "Meadow", "characters": [], "sorting": [] })";
    });
    m.Launch();
  }
  // A first visit of forest, downloaded and built.
  void FirstVisit() {
    m.EnterStage("forest");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
    m.Tap("Download");
    ASSERT_TRUE(m.Built());
  }
  TabGroup& Characters() { return *m.stage().characterGroup; }
  CharacterMenu* Menu(const std::string& name) {
    Object* o = m.net.world().FindActive(name);
    return o ? o->GetComponent<CharacterMenu>() : nullptr;
  }
};

TEST_F(PlaySceneTest, FirstVisitOffersTheDownloadFetchesEveryBundleAndBuildsTheStage) {
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  UpdateStage* screen = m.Screen();
  EXPECT_EQ(screen->allAssetsList, kForestBundles) << "two entries titled Dress: listed twice";
  EXPECT_EQ(screen->assetList, kForestBundles);
  EXPECT_EQ(screen->buttonText->text, "Download");
  EXPECT_FALSE(m.Find("LoadingBar")) << "the bar waits for the press";
  // What the offer shows: the stage's title picture, no "checking" line
  // under it, and the settings already read.
  ASSERT_NE(screen->title.get(), nullptr);
  EXPECT_TRUE(screen->title->sprite) << "the title picture";
  EXPECT_EQ(m.Find("CheckText"), nullptr) << "\"Checking for new content\xE2\x80\xA6\" is hidden under the offer";
  EXPECT_TRUE(m.net.log().Contains("LoadedStageSetting"));
  EXPECT_EQ(screen->loadingBar->loadDetail->text, "Downloaded StageSetting");
  // While the offer waits, the manifests are read (so that the press starts
  // every download at once), and no bundle is downloaded before the press.
  auto requests = [&](const std::string& relative) {
    return m.net.server().RequestCount(testkit::ContentWorld::UrlPath("forest/" + relative));
  };
  ASSERT_TRUE(m.net.RunUntil([&] {
    for (const std::string& b : kForestBundles)
      if (requests(b + ".manifest") == 0) return false;
    return true;
  }));
  m.net.RunFor(0.1);
  for (const std::string& b : kForestBundles) EXPECT_EQ(requests(b), 0u) << b << " before the press";

  m.Tap("Download");
  EXPECT_TRUE(m.Find("LoadingBar"));
  EXPECT_FALSE(m.Find("Download"));
  // Every frame until the stage is handed over: the counter and, while a
  // bundle downloads, its percentage; the version only after the last bundle.
  std::set<std::string> seen;
  Strings shown;  // in the order shown
  bool versionEarly = false;
  ASSERT_TRUE(m.net.RunUntil([&] {
    seen.insert(m.Detail());
    if (shown.empty() || shown.back() != m.Detail()) shown.push_back(m.Detail());
    if (!m.net.log().Contains("GetReady") && m.net.prefs().HasKey("forest_version")) versionEarly = true;
    return m.net.log().Contains("CallDrawStage");
  }));
  EXPECT_FALSE(versionEarly);
  EXPECT_EQ(m.net.prefs().GetInt("forest_version"), 3);
  EXPECT_TRUE(seen.count("Download Stage Assets (0/11)"));
  // Bundles that arrive together are taken in one frame, so a frame may show
  // any later counter; each shows only after the ones before it.
  int last = -1;
  bool ordered = true;
  for (auto& t : shown) {
    if (t.rfind("Download Stage Assets (", 0) != 0) continue;
    int counter = std::stoi(t.substr(std::string("Download Stage Assets (").size()));
    ordered = ordered && counter >= last;
    last = counter;
  }
  EXPECT_TRUE(ordered) << ::testing::PrintToString(shown);
  // On a fast machine every bundle may land in the press's next frame, so the
  // frames need not show a counter past 0; the counter itself went to the end.
  ASSERT_NE(m.Screen(), nullptr);
  EXPECT_EQ(m.Screen()->currentCheck, 11) << ::testing::PrintToString(shown);
  bool percent = false;
  for (auto& s : seen) percent = percent || (s.rfind("Download Stage Assets (", 0) == 0 && s.find(".") != std::string::npos && s.back() == '%');
  EXPECT_TRUE(percent) << "a percentage with two decimals";
  // Each bundle: its manifest, then its download; the second Dress is cached by then.
  Strings manifests = m.Logged("CallManifests ");
  ASSERT_EQ(manifests.size(), 11u);
  EXPECT_EQ(manifests[7], "CallManifests forest_dress");
  for (std::size_t i = 0; i < manifests.size(); ++i)
    EXPECT_EQ(manifests[i], "CallManifests " + kForestBundles[i]) << "in the list's order";
  EXPECT_EQ(m.net.log().Count("CallDownloadAssets"), 10u);
  for (const std::string& b : kForestBundles)
    EXPECT_EQ(requests(b + ".manifest"), 1u) << b << ": read ahead once, even listed twice";
  // The stage is being built now; the last progress line is not written over
  // for as long as the screen shows.
  EXPECT_EQ(m.Detail(), "Download complete");
  for (int frame = 0; frame < 2 && m.Screen(); ++frame) {
    m.net.headless().Step(1);
    if (m.Screen()) EXPECT_EQ(m.Detail(), "Download complete");
  }

  ASSERT_TRUE(m.Built());
  EXPECT_FALSE(m.Find("EnterPanel")) << "the screen is closed";
  EXPECT_FALSE(m.Screen());
  EXPECT_FALSE(m.DialogShows("Would you like to [RESET] character ?")) << "no question on a first visit";
  EXPECT_TRUE(m.net.prefs().HasKey("forest_save"));
  EXPECT_EQ(m.net.prefs().GetInt("forest_save"), 0);
}

TEST_F(PlaySceneTest, BuildingMakesEveryMenuInOrderAtItsDepthAndShowsTheFirstCharacter) {
  FirstVisit();
  const Strings links = {"skin", "hair", "eyebrow", "eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye", "ribbon"};
  Strings expected;
  for (auto& l : links) expected.push_back("Link forest_Girl_" + l);
  expected.insert(expected.end(), {"Skin Girl/Skin", "Eyes Girl/Eyes @Eyes", "Item Girl/Hair+hair @Hair",
                                   "Item Girl/Brow+eyebrow @Brow", "Item Girl/Dress @Dress", "Link forest_Cat_skin",
                                   "Link forest_Cat_ribbon", "Skin Cat/CatSkin", "Item Cat/Dress @Dress", "BG bgasset"});
  Strings calls = m.controls->calls;
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(Strings(calls.begin(), calls.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(calls[expected.size()].rfind("CreateBG BG/bgasset own=forest_subbg items=", 0), 0u) << calls[expected.size()];
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("CreateBG BG/propasset own=forest_subprop", 0) == 0; }), 1);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("CreateBG BG/effectasset own=forest_subeffect", 0) == 0; }), 1);

  // Category objects at their sorting depths (Hair is listed twice: its
  // first place counts); the slots around them (n = 7).
  struct Depth {
    const char* name;
    float z;
  };
  for (Depth d : {Depth{"Hair", 0}, {"Brow", 1}, {"Eyes", 2}, {"Skin", 4}, {"CatSkin", 5}, {"OldEye", -1},
                  {"bgasset", 8}, {"propasset", 7}, {"effectasset", -1}}) {
    // Among the roots: the palette "Skin" is an object of that name as well.
    Object* o = nullptr;
    for (Object* root : m.net.world().Roots())
      if (!o && root->name() == d.name) o = root;
    ASSERT_TRUE(o) << d.name;
    EXPECT_EQ(o->parent(), nullptr) << d.name << " is a root";
    EXPECT_EQ(o->localPosition.z, d.z) << d.name;
  }

  // Tabs: Girl, Cat and the background last; templates gone.
  ASSERT_EQ(Characters().tabButtons.size(), 3u);
  EXPECT_EQ(Characters().selectedTab.get(), Characters().tabButtons[0].get());
  EXPECT_EQ(m.stage().characterMenu.get(), Menu("Girl"));
  EXPECT_FALSE(m.Find("CharacterMenu")) << "the template menu is destroyed";
  EXPECT_EQ(Characters().object().childCount(), 3u) << "the template tab is destroyed";
  // Every tab is named after its role, uniquely: the two Dress entries by their character.
  auto names = [](const TabGroup& g) {
    Strings out;
    for (auto& t : g.tabButtons) out.push_back(t->object().name());
    return out;
  };
  EXPECT_EQ(names(Characters()), (Strings{"GirlTab", "CatTab", "BGTab"}));
  ASSERT_TRUE(Menu("Girl") && Menu("Cat") && Menu("BG"));
  EXPECT_EQ(names(*Menu("Girl")->categoryBox), (Strings{"Girl.Body", "Girl.Head", "Girl.Clothes"}));
  EXPECT_EQ(names(*Menu("Girl")->customMenuBox), (Strings{"Girl.Body.Skin", "Girl.Body.Eyes", "Girl.Body.OddEye"}));
  EXPECT_EQ(names(*Menu("BG")->customMenuBox),
            (Strings{"BG.Background.bgasset", "BG.Background.propasset", "BG.Background.effectasset"}));
  EXPECT_TRUE(Menu("Cat")->object().FindDescendant("Cat.Fur.Dress"));
  m.controls->ran.clear();
  m.Tap("Girl.Clothes");
  ASSERT_FALSE(m.controls->ran.empty());
  EXPECT_EQ(m.controls->ran.back(), "show Dress") << "a category tab pressed by its name lists its first entry";
  m.Tap("Girl.Body");
  CharacterMenu* girl = Menu("Girl");
  ASSERT_TRUE(girl && Menu("Cat") && Menu("BG"));
  EXPECT_EQ(girl->categoryBox->tabButtons.size(), 3u);
  // Body: Skin, Eyes, then the odd-eye tab; the first category's box is the current one.
  TabGroup* body = girl->customMenuBox.get();
  ASSERT_TRUE(body);
  ASSERT_EQ(body->tabButtons.size(), 3u);
  m.controls->ran.clear();
  m.Tap("Girl.Body.OddEye");
  ASSERT_FALSE(m.controls->ran.empty());
  EXPECT_EQ(m.controls->ran.back(), "oddeye Eyes") << "the odd-eye tab follows the eye entry's tab";
  // Each menu finds only its own linked colours.
  EXPECT_NE(girl->GetLinkControl("skin"), nullptr);
  EXPECT_NE(girl->GetLinkControl("skin"), Menu("Cat")->GetLinkControl("skin"));
  EXPECT_EQ(Menu("Cat")->GetLinkControl("hair"), nullptr);
  // Only one menu is shown: the first character's, listing its first entry.
  EXPECT_TRUE(girl->categoryPanel->GetBool("Active"));
  EXPECT_FALSE(Menu("Cat")->categoryPanel->GetBool("Active"));
}

TEST_F(PlaySceneTest, ModesSwitchOnceAndTheBackgroundTabKeepsColourMode) {
  FirstVisit();
  StageControl& s = m.stage();
  s.GoToColor();
  auto history = s.colorPanels[0]->history();
  s.GoToColor();
  EXPECT_EQ(s.colorPanels[0]->history(), history) << "a second GoToColor changes nothing";
  EXPECT_TRUE(s.isColorMode);
  EXPECT_TRUE(s.colorMode->activeSelf());
  EXPECT_FALSE(Menu("Girl")->categoryPanel->GetBool("Active"));

  m.Tap("BGTab");
  EXPECT_TRUE(s.isColorMode);
  EXPECT_EQ(s.characterMenu.get(), Menu("BG"));
  m.Tap("CatTab");  // back to custom mode
  EXPECT_FALSE(s.isColorMode);
  EXPECT_FALSE(s.colorMode->activeSelf());
  EXPECT_FALSE(s.colorPanels[1]->GetBool("Active"));
  EXPECT_TRUE(Menu("Cat")->categoryPanel->GetBool("Active"));
  EXPECT_FALSE(Menu("BG")->categoryPanel->GetBool("Active"));
  m.controls->ran.clear();
  s.GoToCustom();
  EXPECT_TRUE(m.controls->ran.empty()) << "custom mode already: nothing runs";
}

TEST_F(PlaySceneTest, LaterVisitsAskToResetAndYesRunsTheListOneActionPerFrameUnderTheCover) {
  FirstVisit();
  m.Leave();
  for (auto& b : kForestBundles) EXPECT_FALSE(DataStorage::Instance->Find(b)) << b << " is still listed after leaving";
  EXPECT_TRUE(m.ShowsStage(0)) << "the menu shows the stage just played";
  // Everything current: no panel, no bar, built at once; then the question.
  m.net.server().ResetCounts();
  m.net.log().Clear();
  m.EnterStage("forest");
  bool offered = false;
  ASSERT_TRUE(m.net.RunUntil([&] {
    offered = offered || m.Find("DownloadPanel") || m.Find("LoadingBar");
    return m.ResetAsked();
  }));
  EXPECT_FALSE(offered) << "no panel and no bar";
  EXPECT_FALSE(m.net.log().Contains("CallManifests forest_hair"));
  EXPECT_EQ(m.Requests("forest/forest_hair"), 0u);
  m.controls->ran.clear();
  m.TapAndStep("No");
  m.net.RunFor(1.5);
  EXPECT_TRUE(m.controls->ran.empty()) << "no leaves everything";
  ASSERT_TRUE(ResetStage::instance) << "the stage reset stays for the top bar's Reset";
  EXPECT_FALSE(ResetStage::instance->busy()) << "the question is answered";
  m.Leave();

  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.ResetAsked(); }));
  m.controls->ran.clear();
  auto yesFrame = m.net.world().time().frameCount;
  double yesTime = m.net.world().time().time;
  m.Tap("Yes");
  ASSERT_TRUE(m.net.RunUntil([&] { return ResetStage::instance && !ResetStage::instance->busy(); }));
  Strings resets;
  for (auto& r : m.controls->ran)
    if (r.rfind("reset ", 0) == 0) resets.push_back(r);
  Strings expected;
  for (auto l : {"skin", "hair", "eyebrow", "eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye", "ribbon"})
    expected.push_back(std::string("reset link forest_Girl_") + l);
  expected.insert(expected.end(), {"reset eyes Eyes", "reset item Hair", "reset item Brow", "reset item Dress",
                                   "reset link forest_Cat_skin", "reset link forest_Cat_ribbon", "reset item Dress",
                                   "reset slot bgasset", "reset slot propasset", "reset slot effectasset"});
  EXPECT_EQ(resets, expected);
  auto& frames = m.controls->resetFrames;
  ASSERT_EQ(frames.size(), expected.size());
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1) << "one action per frame";
  EXPECT_GE(static_cast<double>(frames[0] - yesFrame) * m.net.headless().delta(), 0.5 - 1e-6);
  // The last action shows the current menu again: its entry lists afresh.
  EXPECT_EQ(m.controls->ran.back(), "show Skin");
  (void)yesTime;
}

// The reset's last wait: after its last action the cover stays up for half a
// second of game time (the stage's rebuilt parts settle under it) before it
// lifts and the reset ends; stepped frame by frame on the test clock.
TEST_F(PlaySceneTest, TheResetLiftsItsCoverHalfASecondAfterItsLastAction) {
  FirstVisit();
  m.Leave();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.ResetAsked(); }));
  m.controls->resetFrames.clear();
  m.Tap("Yes");
  std::uint64_t ended = 0;
  Animator* cover = SceneControl::Get()->transition.get();
  ASSERT_NE(cover, nullptr);
  cover->ClearHistory();
  auto lifting = [&] {
    auto calls = cover->history();
    return std::find(calls.begin(), calls.end(), "set End") != calls.end();
  };
  bool coverLifting = false;  // the cover's "End" set while the reset still ran
  for (int frame = 0; frame < 600 && !ended; ++frame) {
    m.net.headless().Step();
    if (!ResetStage::instance->busy()) ended = m.net.world().time().frameCount;
    else coverLifting = coverLifting || lifting();
  }
  ASSERT_NE(ended, 0u) << "the reset never ended";
  ASSERT_FALSE(m.controls->resetFrames.empty());
  const double delta = m.net.headless().delta();
  const double after = static_cast<double>(ended - m.controls->resetFrames.back()) * delta;
  EXPECT_GE(after, 0.5) << "the reset ended " << after << " s after its last action";
  EXPECT_LE(after, 0.5 + 3 * delta) << "the reset ended " << after << " s after its last action";
  EXPECT_FALSE(coverLifting) << "the cover lifted before the wait was over";
  EXPECT_TRUE(lifting()) << "the cover lifts as the reset ends";
}

TEST_F(PlaySceneTest, OnlyMissingOrChangedBundlesAreDownloaded) {
  FirstVisit();
  m.Leave();
  // One category bundle gone from the cache: only it is listed.
  m.net.cache().RemoveAll("forest_hair");
  m.net.server().ResetCounts();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  EXPECT_EQ(m.Screen()->assetList, Strings{"forest_hair"});
  m.Tap("Download");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.ResetAsked(); }));
  EXPECT_EQ(m.Requests("forest/forest_hair"), 1u);
  EXPECT_EQ(m.Requests("forest/forest_dress"), 0u);
  m.TapAndStep("No");
  m.Leave();

  // A raised server version: "Update"; every bundle checked, none downloaded again.
  std::ofstream(m.net.served() / "forest/version", std::ios::binary | std::ios::trunc) << "version:4\n";
  m.net.server().ResetCounts();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  EXPECT_EQ(m.Screen()->buttonText->text, "Update");
  EXPECT_EQ(m.Screen()->assetList, kForestBundles);
  m.Tap("Download");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.ResetAsked(); }));
  EXPECT_EQ(m.Requests("forest/forest_hair.manifest"), 1u);
  for (auto& b : kForestBundles) EXPECT_EQ(m.Requests("forest/" + b), 0u) << b;
  EXPECT_EQ(m.net.prefs().GetInt("forest_version"), 4);
}

TEST_F(PlaySceneTest, EveryFailureAsksForARetryThatReentersAtItsStep) {
  struct Case {
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {"forest/version", "cannot check for update : "},
      {"forest/forest_stagesetting.manifest", "unable to check for update"},
      {"forest/forest_stagesetting", "unable to download StageSetting"},
      {"forest/forest_brow.manifest", "unable to check assets"},
      {"forest/forest_brow", "unable to download assets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    m.net.server().SetFault(testkit::ContentWorld::UrlPath(c.path), Fault::WithStatus(503), 1);
    m.EnterStage("forest");
    auto shown = [&] {
      return Warning::Instance && Warning::Instance->retryPanel->activeSelf() &&
             Warning::Instance->description->text.rfind(c.text, 0) == 0 && m.Uncovered();
    };
    ASSERT_TRUE(m.net.RunUntil([&] { return shown() || m.PanelShown(); }));
    if (!shown()) {
      m.Tap("Download");
      ASSERT_TRUE(m.net.RunUntil(shown));
    }
    m.net.server().ResetCounts();
    m.TapAndStep("Retry");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown() || (StageControl::Instance && StageControl::Instance->isPlay); }));
    if (m.PanelShown() && m.Find("Download")) m.Tap("Download");
    ASSERT_TRUE(m.Built());
    EXPECT_EQ(m.Requests(c.path), 1u) << "the failed step runs again";
    const std::string path(c.path);
    if (path.find('.') == std::string::npos && path != "forest/version")
      EXPECT_EQ(m.Requests(path + ".manifest"), 0u) << "a failed download retries the download alone";
    // Start afresh for the next row.
    if (m.DialogShows("Would you like to [RESET] character ?")) m.TapAndStep("No");
    m.Leave();
    m.net.prefs().DeleteAll();
    m.net.cache().ClearAll();
  }
}

// The server fails for a while as the download starts: every bundle fetched
// ahead fails with the first. Once it is back, one Retry finishes the stage.
TEST_F(PlaySceneTest, OneRetryRecoversEveryBundleThatFailedAheadDuringAnOutage) {
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  for (const auto& b : kForestBundles)
    m.net.server().SetFault(testkit::ContentWorld::UrlPath("forest/" + b), Fault::WithStatus(503));
  m.Tap("Download");
  auto retryShown = [&] { return Warning::Instance && Warning::Instance->retryPanel->activeSelf(); };
  ASSERT_TRUE(m.net.RunUntil(retryShown));
  EXPECT_EQ(Warning::Instance->description->text, "unable to download assets");
  // Let every fetch ahead meet the outage before the server comes back.
  ASSERT_TRUE(m.net.RunUntil([&] {
    for (const auto& b : kForestBundles)
      if (m.Requests("forest/" + b) == 0) return false;
    return true;
  }));
  m.net.RunFor(0.2);
  m.net.server().ClearFaults();
  m.TapAndStep("Retry");
  ASSERT_TRUE(m.net.RunUntil([&] { return retryShown() || (StageControl::Instance && StageControl::Instance->isPlay); }));
  EXPECT_FALSE(retryShown()) << "a second retry was asked for";
  ASSERT_TRUE(m.Built());
  EXPECT_EQ(m.net.prefs().GetInt("forest_version"), 3);
}

// A cache that cannot be written while the stage downloads: the dialog keeps
// its text and the loading bar says the device storage is the problem, in
// a line that fits the screen; once it can be written again, Retry goes on.
TEST_F(PlaySceneTest, AnUnwritableCacheSaysTheDeviceStorageIsTheProblem) {
  namespace fs = std::filesystem;
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  fs::path bundles = m.net.cache().folder();
  fs::rename(bundles, bundles.string() + ".kept");
  std::ofstream(bundles) << "a file where the cache's folder belongs";
  m.Tap("Download");
  auto retryShown = [&] { return Warning::Instance && Warning::Instance->retryPanel->activeSelf(); };
  ASSERT_TRUE(m.net.RunUntil(retryShown));
  EXPECT_EQ(Warning::Instance->description->text, "unable to download assets");
  m.net.RunFor(0.2);  // the progress line must not come back over the explanation
  EXPECT_EQ(m.Detail(), "Not enough free space on the device, or its storage cannot be written");
  Text& detail = *m.Screen()->loadingBar->loadDetail;
  Vec2 room = detail.object().GetComponent<RectTransform>()->Size();
  Vec2 drawn = TextCache::Measure(detail.text, detail.fontSize, detail.bold, detail.wrap ? room.x : 0);
  EXPECT_LE(drawn.x, room.x);
  EXPECT_LE(drawn.y, room.y);

  fs::remove(bundles);
  fs::rename(bundles.string() + ".kept", bundles);
  m.TapAndStep("Retry");
  ASSERT_TRUE(m.Built()) << ::testing::PrintToString(m.net.log().Texts(LogLevel::Error)) << retryShown();
  EXPECT_EQ(m.net.prefs().GetInt("forest_version"), 3);
}

// Home during the download: the screen's steps stop with the scene; nothing
// more is asked of the server for that stage and no dialog comes back.
TEST_F(PlaySceneTest, LeavingDuringTheDownloadStopsItsSteps) {
  m.net.server().SetFault(testkit::ContentWorld::UrlPath("forest/forest_brow"), Fault::StallBody(std::nullopt));
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  m.Tap("Download");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.net.log().Contains("CallManifests forest_brow") &&
                                          m.Requests("forest/forest_brow") == 1; }));
  m.Leave();
  m.net.log().Clear();
  m.net.server().ResetCounts();
  m.net.RunFor(2.5);  // past the stalled transfer's time-out
  EXPECT_FALSE(m.net.log().ContainsPart("CallManifests")) << "no next bundle";
  EXPECT_FALSE(m.net.log().ContainsPart("CallDownloadAssets"));
  EXPECT_EQ(m.net.server().RequestCount(testkit::ContentWorld::UrlPath("forest/forest_brow")), 0u);
  EXPECT_FALSE(Warning::Instance->warningPanel->activeSelf()) << "no retry dialog over the menu";
  EXPECT_TRUE(m.InMenu());
}

TEST_F(PlaySceneTest, AStageWithoutCharactersShowsTheBackgroundAloneAndNoFlagsAskNoStageBundle) {
  m.EnterStage("meadow");
  ASSERT_TRUE(m.Built());
  EXPECT_FALSE(m.stage().characterGroup->object().activeSelf()) << "no character tabs";
  EXPECT_EQ(m.stage().characterMenu.get(), Menu("BG"));
  EXPECT_TRUE(Menu("BG")->categoryPanel->GetBool("Active"));
  EXPECT_EQ(m.Requests("meadow/meadow_subbg.manifest"), 0u);
  m.Leave();

  m.EnterStage("seaside");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  EXPECT_EQ(m.Screen()->allAssetsList, Strings{"seaside_swimsuit"});
}

// An entry whose type this game does not know keeps its tab, gets no
// control and no actions, and the menu goes on with the next entry.
TEST(PlaySceneContent, AnEntryOfAnUnknownTypeGetsNoControlAndTheMenuGoesOn) {
  PlayWorld m;
  m.config.ads = false;
  m.UseStages({{"forest", {"cute"}}}, [](const std::filesystem::path& tree) {
    std::ofstream(tree / "stages/forest/oldeye/Custom.json", std::ios::trunc) << R"({ "type": 9, "items": [] })";
  });
  m.Launch();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  m.Tap("Download");
  ASSERT_TRUE(m.Built());
  EXPECT_TRUE(m.net.log().Contains("OldEye: entry type 9 has no control"));
  const Strings& calls = m.controls->calls;
  auto brow = std::find(calls.begin(), calls.end(), "Item Girl/Brow+eyebrow @Brow");
  ASSERT_NE(brow, calls.end());
  ASSERT_NE(brow + 1, calls.end());
  EXPECT_EQ(*(brow + 1), "Item Girl/Dress @Dress") << "nothing for OldEye, and the next category follows";
  ASSERT_TRUE(m.Find("OldEye")) << "its category object is made all the same";

  Object* girlMenu = m.net.world().FindActive("Girl");
  ASSERT_TRUE(girlMenu);
  CharacterMenu* girl = girlMenu->GetComponent<CharacterMenu>();
  m.Tap(&girl->categoryBox->tabButtons[1]->object());  // Head: Hair, Brow, OldEye
  TabGroup* head = girl->customMenuBox.get();
  ASSERT_EQ(head->tabButtons.size(), 3u);
  m.controls->ran.clear();
  m.Tap(&head->tabButtons[2]->object());
  EXPECT_EQ(head->selectedTab.get(), head->tabButtons[2].get());
  EXPECT_EQ(m.controls->ran, Strings{"unload Hair"}) << "the tab selects, and runs nothing of its own";
}

TEST_F(PlaySceneTest, LeavingAsksFirstThenUnloadsTheStageAndTheMenuShowsIt) {
  m.EnterStage("seaside");  // not the menu's first page: the menu must come back to it
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  m.Tap("Download");
  ASSERT_TRUE(m.Built());
  m.Tap("Home");
  ASSERT_TRUE(m.DialogShows("Go to main menu ?"));
  m.TapAndStep("No");
  m.net.RunFor(0.7);
  EXPECT_EQ(m.net.world().sceneName(), kPlayScene);
  EXPECT_TRUE(DataStorage::Instance->Find("seaside_swimsuit")) << "no changes nothing";

  m.Tap("Home");
  m.TapAndStep("Yes");
  ASSERT_TRUE(m.BackInMenu(Handle<MainMenu>()));
  EXPECT_FALSE(DataStorage::Instance->Find("seaside_swimsuit")) << "forgotten with its records";
  EXPECT_FALSE(DataStorage::Instance->Find("bgasset")->isLoaded);
  EXPECT_FALSE(DataStorage::Instance->Find("seaside_stagesetting")->isLoaded);
  EXPECT_EQ(m.Page(), "2/3");
  EXPECT_TRUE(m.ShowsStage(1));
  // Saved before leaving: a fresh store reads the visit's keys.
  Preferences reread(m.net.dataDir() / "prefs.json");
  EXPECT_TRUE(reread.HasKey("seaside_save"));
}

}  // namespace
}  // namespace plumora
