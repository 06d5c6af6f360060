// The real start scene, headless, against the loopback server serving the
// packed fixture content (two stages: forest and seaside).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "content/StartControl.h"
#include "engine/io/Hash.h"
#include "engine/render/TextCache.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "tools/pack/ZipWriter.h"
#include "scenes/Scenes.h"
#include "tests/testkit/ContentWorld.h"
#include "widgets/LoadingBar.h"
#include "widgets/Theme.h"
#include "widgets/Warning.h"

namespace plumora {
namespace {

using testkit::ContentWorld;

class StartSceneTest : public ::testing::Test {
 protected:
  // Builds the start scene in the current world, as the program does at launch.
  void Launch() {
    titles.clear();
    // These tests count the start-up's own requests; the house advertisements
    // fetch manifests of their own (tests/view covers them).
    SceneConfig config{net.address()};
    config.ads = false;
    RegisterScenes(net.world(), config);
    ASSERT_TRUE(net.world().LoadScene(kStartScene));
  }

  // Steps until the condition holds, noting every detail line the loading bar
  // shows and the life of the first bundle the store loads under each name.
  bool RunUntil(const std::function<bool()>& condition, double seconds = 20) {
    return net.RunUntil([&] {
      if (auto* start = net.world().FindComponent<StartControl>())
        if (LoadingBar* bar = start->loadingBar.get())
          if (Text* t = bar->loadDetail.get(); t && !t->text.empty() && (titles.empty() || titles.back() != t->text))
            titles.push_back(t->text);
      if (DataStorage::Instance)
        for (auto& [name, config] : DataStorage::Instance->m_configs)
          if (config.bundle && !lives.count(name)) lives[name] = config.bundle->Life();
      return condition();
    }, seconds);
  }

  bool InMainMenu() { return net.world().sceneName() == kMainMenuScene && net.world().FindActive("MainMenuCanvas"); }
  bool DialogShows(const char* panel) {
    Warning* w = Warning::Instance;
    return w && w->warningPanel && w->warningPanel->activeSelf() && net.world().FindActive(panel);
  }
  std::string DialogText() { return Warning::Instance ? Warning::Instance->description->text : ""; }
  void Press(const char* button) {
    Object* o = net.world().FindActive(button);
    ASSERT_NE(o, nullptr) << button;
    o->GetComponent<Button>()->Press();
  }
  bool SawTitle(const std::string& prefix) {
    return std::any_of(titles.begin(), titles.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  }
  std::size_t Requests(const std::string& relative) { return net.server().RequestCount(ContentWorld::UrlPath(relative)); }

  // A whole first run: continue dialog, downloads, main menu.
  void FirstRun() {
    Launch();
    ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
    Press("Continue");
    ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
  }

  ContentWorld net;
  std::vector<std::string> titles;
  std::map<std::string, std::shared_ptr<AssetLife>> lives;
};

TEST_F(StartSceneTest, FirstRunDownloadsEverythingAfterOneQuestion) {
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  EXPECT_EQ(DialogText(), "Downloading assets is recommended with Wi-Fi.");
  EXPECT_EQ(titles.front(), "Checking for update");
  EXPECT_EQ(Requests("gamesetting"), 1u) << "the catalogue came from the server";
  EXPECT_TRUE(GameControl::Instance->callNote);
  EXPECT_TRUE(net.log().Contains("Nokey"));

  Press("Continue");
  ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
  // Every cover, then every background bundle, each with its counter.
  auto at = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < titles.size(); ++i)
      if (titles[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  // Bundles that arrive together are taken in one frame, so a counter may be
  // passed over between two frames; those shown come in order, each kind too.
  std::vector<int> order;
  for (const char* counter : {"Download cover assets (0/2)", "Download cover assets (1/2)", "Download BG Assets (0/3)",
                              "Download BG Assets (1/3)", "Download BG Assets (2/3)"})
    if (int i = at(counter); i >= 0) order.push_back(i);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << ::testing::PrintToString(titles);
  EXPECT_GE(at("Download cover assets ("), 0) << ::testing::PrintToString(titles);
  EXPECT_GE(at("Download BG Assets ("), 0) << ::testing::PrintToString(titles);
  EXPECT_LT(at("Download cover assets ("), at("Download BG Assets (")) << ::testing::PrintToString(titles);
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(net.log().Count("UpdateCoverProgress()"), 2u) << "a progress routine per cover, none passed over";
  EXPECT_EQ(net.log().Count("UpdateBGProgress()"), 3u);
  int downloaded = at("Downloaded GameSetting");
  EXPECT_GT(downloaded, 0) << ::testing::PrintToString(titles);
  EXPECT_LT(downloaded, order.front()) << "shown until the first cover's download";
  for (const auto& t : titles)
    if (t.rfind("Download cover assets", 0) == 0) EXPECT_TRUE(t.ends_with("%") && t.find('.') != std::string::npos) << t;

  EXPECT_TRUE(GameControl::Instance->callNote);
  EXPECT_EQ(net.prefs().GetInt(SaveKeys::CoverVersion("forest")), 2);
  EXPECT_EQ(net.prefs().GetInt(SaveKeys::CoverVersion("seaside")), 1);
  EXPECT_TRUE(net.prefs().HasKey("plumora4"));
  // Saved at the switch: a fresh store read from disk holds the same.
  Preferences onDisk(net.dataDir() / "prefs.json");
  EXPECT_EQ(onDisk.GetInt(SaveKeys::CoverVersion("forest")), 2);
  EXPECT_TRUE(onDisk.HasKey("plumora4"));
  // What the main menu relies on: the catalogue registered and cached, every cover too.
  const AssetConfig* catalogue = DataStorage::Instance->Find("gamesetting");
  ASSERT_NE(catalogue, nullptr);
  EXPECT_TRUE(net.cache().IsCached("gamesetting", catalogue->hash));
  for (const char* cover : {"forest_cover", "seaside_cover"}) {
    ASSERT_NE(DataStorage::Instance->Find(cover), nullptr) << cover;
    EXPECT_FALSE(DataStorage::Instance->Find(cover)->isLoaded) << "unloaded after its download";
    EXPECT_EQ(net.cache().ListVersions(cover).size(), 1u) << cover;
  }
  // The catalogue is unloaded keeping the records read from it; covers and
  // background bundles are unloaded with theirs.
  ASSERT_TRUE(lives.count("gamesetting"));
  EXPECT_TRUE(lives["gamesetting"]->Alive());
  for (const char* bundle : {"forest_cover", "seaside_cover", "bgasset", "propasset", "effectasset"}) {
    ASSERT_TRUE(lives.count(bundle)) << bundle;
    EXPECT_FALSE(lives[bundle]->Alive()) << bundle;
  }
}

// The cover fades in over the start screen when it leaves: its logo is the
// start screen's, in the same place, and it has no other.
TEST_F(StartSceneTest, TheCoversLogoLiesExactlyOverTheStartScreensOwn) {
  Launch();
  SceneControl::Instance->CallLoadScene();
  net.headless().Step();
  Object* cover = net.world().FindActive("Cover");
  Object* screen = net.world().FindActive("StartCanvas");
  ASSERT_TRUE(cover && screen);
  auto logos = [](Object* root) {
    std::vector<Rect> out;
    std::function<void(Object*)> walk = [&](Object* o) {
      if (auto* text = o->GetComponent<Text>(); text && text->text == "Plumora") out.push_back(RectOf(*o));
      for (Object* child : o->Children()) walk(child);
    };
    walk(root);
    return out;
  };
  RebuildLayouts(net.world());
  ASSERT_EQ(logos(screen).size(), 1u);
  EXPECT_EQ(logos(cover), logos(screen));
}

// The continue dialog leaves the mascot and the logo's name in view, and the
// banner's strip free, on a 9 : 16 phone, a tall phone and a landscape window.
TEST_F(StartSceneTest, TheContinueDialogHidesNeitherTheMascotNorTheName) {
  struct Restore {
    ~Restore() { RectTransform::SetCanvasSize(RectTransform::kReferenceSize); }
  } restore;
  auto overlaps = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  Object* screen = net.world().FindActive("StartCanvas");
  Object* card = screen->FindDescendant("WarningPanel")->Find("Card");
  for (Vec2 window : {Vec2{540, 960}, Vec2{540, 1170}, Vec2{1280, 720}}) {
    SCOPED_TRACE(std::to_string(int(window.x)) + "x" + std::to_string(int(window.y)));
    RectTransform::SetCanvasSize(CanvasViewport{int(window.x), int(window.y)}.CanvasSize());
    RebuildLayouts(net.world());
    Rect c = RectOf(*card);
    EXPECT_FALSE(overlaps(c, RectOf(*screen->FindDescendant("Name")))) << "the name shows whole";
    EXPECT_FALSE(overlaps(c, RectOf(*screen->FindDescendant("Mascot")))) << "the mascot shows whole";
    EXPECT_GE(c.y, 150) << "the banner's strip stays free";
  }
}

TEST_F(StartSceneTest, ALaterRunWithNothingNewGoesStraightToTheMenu) {
  FirstRun();
  net.Restart();
  net.server().ResetCounts();
  Launch();
  ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
  EXPECT_FALSE(net.log().Contains("Continue")) << "no dialog";
  EXPECT_EQ(titles, (std::vector<std::string>{"Checking for update", "Downloaded GameSetting"})) << "no percentage";
  EXPECT_FALSE(GameControl::Instance->callNote);
  EXPECT_EQ(net.server().TotalRequests(), 4u) << "the four manifests and nothing else";
  EXPECT_EQ(Requests("gamesetting.manifest"), 1u);
  EXPECT_EQ(net.prefs().GetInt(SaveKeys::CoverVersion("forest")), 2) << "nothing wiped";
  EXPECT_EQ(net.cache().ListVersions("forest_cover").size(), 1u);
}

TEST_F(StartSceneTest, ARaisedCatalogueVersionRefetchesOnlyThatCover) {
  FirstRun();
  net.prefs().SetString(SaveKeys::PlayerCover("seaside"), "aGVsbG8=");
  net.prefs().SetString(SaveKeys::PlayerCover("forest"), "aGVsbG8=");
  net.prefs().Save();
  auto tree = net.CopyFixture("raised");
  {
    std::ofstream out(tree / "catalogue" / "GameSetting.json", std::ios::trunc);
    out << R"({"gameStages": [ { "name": "forest", "version": 2, "tags": ["cute", "green"] },
                             { "name": "seaside", "version": 5, "tags": ["blue"] } ]})";
  }
  // The new release draws the seaside cover anew.
  std::filesystem::copy_file(tree / "stages/forest/cover/Title.png", tree / "stages/seaside/cover/Title.png",
                             std::filesystem::copy_options::overwrite_existing);
  net.Repack(tree);
  net.Restart();
  net.server().ResetCounts();
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  EXPECT_TRUE(net.log().Contains("seaside<5"));
  Press("Continue");
  ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
  EXPECT_EQ(Requests("seaside/seaside_cover"), 1u);
  EXPECT_EQ(Requests("forest/forest_cover"), 0u);
  EXPECT_EQ(Requests("forest/forest_cover.manifest"), 0u) << "a present cover costs no request at all";
  EXPECT_EQ(net.cache().ListVersions("seaside_cover").size(), 1u) << "the old version was tidied away";
  EXPECT_EQ(net.prefs().GetInt(SaveKeys::CoverVersion("seaside")), 5);
  EXPECT_FALSE(net.prefs().HasKey(SaveKeys::PlayerCover("seaside"))) << "the player-made cover gives way";
  EXPECT_TRUE(net.prefs().HasKey(SaveKeys::PlayerCover("forest")));
  EXPECT_TRUE(SawTitle("Download cover assets (0/1)"));
}

// A stored version says a bundle is current, but the cache lost it (cleared by
// the system, or a cover's file removed): start-up fetches it again, behind the
// continue dialog, whichever kind it is.
TEST_F(StartSceneTest, ABundleMissingFromTheCacheIsFetchedAgainAfterTheQuestion) {
  struct Case {
    const char* bundle;
    std::string path;  // below the base address
    const char* logLine;
  };
  const Case cases[] = {{"forest_cover", "forest/forest_cover", "getCache : False"},
                        {"propasset", "propasset", "request download"}};
  FirstRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    net.cache().RemoveAll(c.bundle);
    net.Restart();
    net.server().ResetCounts();
    Launch();
    ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel") || InMainMenu(); }));
    ASSERT_TRUE(DialogShows("ContinuePanel")) << "went to the menu without the bundle";
    EXPECT_EQ(DialogText(), "Downloading assets is recommended with Wi-Fi.");
    EXPECT_EQ(net.prefs().GetInt(SaveKeys::CoverVersion("forest")), 2) << "the stored version was current";
    Press("Continue");
    ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
    EXPECT_EQ(Requests(c.path), 1u);
    for (const char* other : {"forest/forest_cover", "seaside/seaside_cover", "bgasset", "propasset", "effectasset"})
      if (other != c.path) EXPECT_EQ(Requests(other), 0u) << other;
    EXPECT_EQ(net.cache().ListVersions(c.bundle).size(), 1u);
    EXPECT_TRUE(net.log().Contains(c.logLine));
  }
}

// A body stops half way: the bar and its percentage climb with what has
// arrived and stay there, for each of the three kinds of download.
TEST_F(StartSceneTest, ProgressRisesWithTheBytesOfAStalledBody) {
  struct Case {
    const char* bundle;
    std::string path;  // below the base address
    std::string title;
    bool afterContinue;
  };
  const Case cases[] = {{"gamesetting", "gamesetting", "Download GameSetting ", false},
                        {"forest_cover", "forest/forest_cover", "Download cover assets (0/2)", true},
                        {"bgasset", "bgasset", "Download BG Assets (0/3)", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    net.Restart();
    net.cache().ClearAll();
    net.prefs().DeleteAll();
    net.server().ClearFaults();
    net.server().SetFault(ContentWorld::UrlPath(c.path), Fault::StallBody(std::nullopt));
    Launch();
    if (c.afterContinue) {
      ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
      Press("Continue");
    }
    LoadingBar* bar = net.world().FindComponent<StartControl>()->loadingBar.get();
    std::vector<float> values;  // the bar's value each frame of the download
    auto watch = [&] {
      if (bar->loadDetail->text.rfind(c.title, 0) == 0) values.push_back(bar->bar->value());
    };
    ASSERT_TRUE(RunUntil([&] {
      watch();
      return !values.empty() && values.back() > 0.2f;
    }));
    RunUntil([&] {
      watch();
      return false;
    }, 0.3);  // the body stays stalled: nothing more arrives
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    float reached = values.back();
    EXPECT_LT(reached, 0.9f);
    EXPECT_FLOAT_EQ(DataStorage::Instance->Find(c.bundle)->progress, reached);
    EXPECT_EQ(bar->loadDetail->text, c.title + PercentText(reached) + "%");
    EXPECT_TRUE(bar->bar->object().activeInHierarchy());
    EXPECT_FALSE(DialogShows("RetryPanel"));
  }
}

TEST_F(StartSceneTest, EveryFailureOffersARetryThatReentersAtItsStep) {
  struct Case {
    const char* what;
    std::string path;  // below the base address
    Fault fault;
    std::string dialog;
    bool needsContinue;  // the fault strikes after the continue dialog
  };
  const Case cases[] = {
      {"catalogue manifest", "gamesetting.manifest", Fault::WithStatus(500), "unable to check for update", false},
      {"catalogue download", "gamesetting", Fault::WithStatus(404), "unable to download GameSetting", false},
      {"second background manifest", "propasset.manifest", Fault::CloseConnection(),
       "unable to check for assets update", false},
      {"a cover", "forest/forest_cover", Fault::TruncateBody(), "unable to download assets", true},
      {"a cover's manifest", "seaside/seaside_cover.manifest", Fault::WithStatus(503), "unable to download assets", true},
      {"a background bundle", "effectasset", Fault::CorruptBytes(), "unable to download assets", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net.Restart();
    net.cache().ClearAll();
    net.prefs().DeleteAll();
    net.server().ResetCounts();
    net.server().SetFault(ContentWorld::UrlPath(c.path), c.fault);
    Launch();
    if (c.needsContinue) {
      ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
      Press("Continue");
    }
    ASSERT_TRUE(RunUntil([&] { return DialogShows("RetryPanel"); }));
    EXPECT_EQ(DialogText(), c.dialog);
    std::size_t before = Requests(c.path);
    std::size_t bgManifests = Requests("bgasset.manifest");
    titles.clear();
    net.server().ClearFaults();
    Press("Retry");
    if (c.path == "propasset.manifest") {
      // Everything again from the catalogue; the check resumes at the bundle that failed.
      ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
      EXPECT_EQ(titles.front(), "Checking for update");
      EXPECT_EQ(Requests("bgasset.manifest"), bgManifests) << "bgasset is not checked again";
      Press("Continue");
    } else if (!c.needsContinue) {
      ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
      Press("Continue");
    }
    if (!RunUntil([&] { return InMainMenu(); })) {
      for (auto& l : net.log().Texts()) std::fprintf(stderr, "LOG %s\n", l.c_str());
      FAIL();
    }
    EXPECT_EQ(Requests(c.path), before + 1) << "the failed step ran again, once";
    for (const char* bundle : {"forest_cover", "seaside_cover", "bgasset", "propasset", "effectasset"})
      EXPECT_EQ(net.cache().ListVersions(bundle).size(), 1u) << bundle;
  }
}

// A cache that cannot be written keeps the retry dialog's text; the detail
// line blames the device storage, and the log names the real cause, not a
// download problem. Once the storage is usable again, a retry goes through.
TEST_F(StartSceneTest, AnUnwritableCacheSaysTheDeviceStorageIsTheProblem) {
  namespace fs = std::filesystem;
  fs::path bundles = net.cache().folder();
  fs::remove_all(bundles);
  fs::create_directories(bundles.parent_path());
  net.prefs().SetInt(std::string(SaveKeys::kFirstRunMarker), 0);  // no first-run wipe of the cache
  std::ofstream(bundles) << "a file where the cache's folder belongs";
  ASSERT_TRUE(fs::is_regular_file(bundles)) << bundles;
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("RetryPanel"); }, 5)) << ::testing::PrintToString(net.log().Texts());
  EXPECT_EQ(DialogText(), "unable to download GameSetting");
  net.RunFor(0.2);  // the progress line must not come back over the explanation
  auto* start = net.world().FindComponent<StartControl>();
  Text& detail = *start->loadingBar->loadDetail;
  EXPECT_EQ(detail.text, "Not enough free space on the device, or its storage cannot be written");
  // Inside the line's rectangle, which the narrowest screen shows whole.
  Vec2 room = detail.object().GetComponent<RectTransform>()->Size();
  Vec2 drawn = TextCache::Measure(detail.text, detail.fontSize, detail.bold, detail.wrap ? room.x : 0);
  EXPECT_LE(drawn.x, room.x);
  EXPECT_LE(drawn.y, room.y);
  const float lineSize = DefaultTheme().caption.size;
  EXPECT_TRUE(net.log().ContainsPart("cannot make the cache folder " + bundles.string() + ":"))
      << ::testing::PrintToString(net.log().Texts(LogLevel::Error));

  fs::remove(bundles);
  Press("Retry");
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  EXPECT_EQ(net.cache().ListVersions("gamesetting").size(), 1u);
  EXPECT_EQ(detail.text, "Downloaded GameSetting");
  EXPECT_EQ(detail.fontSize, lineSize) << "progress lines at their own size again";
}

// The storage fails once the downloads begin (every cover and background
// bundle fetched ahead fails with the first); once there is room again, one
// Retry finishes the start-up.
TEST_F(StartSceneTest, OneRetryRecoversEveryDownloadThatFailedOnAFullStorage) {
  namespace fs = std::filesystem;
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  fs::path bundles = net.cache().folder();
  fs::remove_all(bundles);
  std::ofstream(bundles) << "a file where the cache's folder belongs";
  Press("Continue");
  ASSERT_TRUE(RunUntil([&] { return DialogShows("RetryPanel"); }));
  EXPECT_EQ(DialogText(), "unable to download assets");
  net.RunFor(0.5);  // every fetch ahead meets the storage problem before it is mended
  fs::remove(bundles);
  Press("Retry");
  ASSERT_TRUE(RunUntil([&] { return DialogShows("RetryPanel") || InMainMenu(); }));
  EXPECT_FALSE(DialogShows("RetryPanel")) << "a second retry was asked for";
  for (const char* bundle : {"forest_cover", "seaside_cover", "bgasset", "propasset", "effectasset"})
    EXPECT_EQ(net.cache().ListVersions(bundle).size(), 1u) << bundle;
}

TEST_F(StartSceneTest, ACorruptPreferencesFileIsMovedAsideAndTreatedAsAFirstRun) {
  FirstRun();
  {
    std::ofstream out(net.dataDir() / "prefs.json", std::ios::trunc);
    out << "{ this is not json";
  }
  net.Restart();
  net.server().ResetCounts();
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  EXPECT_TRUE(net.prefs().HasKey("plumora4"));
  EXPECT_TRUE(net.cache().ListVersions("forest_cover").empty()) << "the first-run wipe emptied the cache";
  bool movedAside = false;
  for (auto& e : std::filesystem::directory_iterator(net.dataDir()))
    if (e.path().filename().string().find("corrupt") != std::string::npos) movedAside = true;
  EXPECT_TRUE(movedAside);
  Press("Continue");
  ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
}

// A stray value costs only its key: the other keys (cover versions, the
// first-run marker) stay, so nothing is wiped or downloaded again; a flag
// stored as a text is read as 0 and written back as the integer.
TEST_F(StartSceneTest, StrayValuesAreCorrectedAndTheRestOfThePreferencesStay) {
  FirstRun();
  net.prefs().SetString("forest_fav", "1");
  ASSERT_TRUE(net.prefs().Save());
  std::string text;
  {
    std::ifstream in(net.dataDir() / "prefs.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  text.insert(1, "\"seaside_fav\":true,\"stray\":1.0,");
  std::ofstream(net.dataDir() / "prefs.json", std::ios::trunc) << text;
  net.Restart();
  net.server().ResetCounts();
  Launch();
  ASSERT_TRUE(RunUntil([&] { return InMainMenu() && net.prefs().HoldsInt("forest_fav"); }))
      << "the menu shows forest and writes its flag back as an integer";
  EXPECT_FALSE(net.log().Contains("Continue")) << "no first run: nothing to download";
  EXPECT_EQ(net.server().TotalRequests(), 4u) << "the four manifests and nothing else";
  EXPECT_TRUE(net.log().Contains("the saved favourite mark of forest is not 0 or 1; it is reset to 0"));
  EXPECT_EQ(net.prefs().GetInt("forest_fav"), 0);
  EXPECT_FALSE(net.world().FindActive("FavActive")) << "not shown as a favourite";
  for (auto& e : std::filesystem::directory_iterator(net.dataDir()))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
}

// Values another program or a hand left under keys whose form the game
// knows: a marker of another value is still a marker (nothing is wiped), an
// unreadable cover version fetches that cover but keeps the player's picture,
// and a cover that is not a text is removed at its first reading.
TEST_F(StartSceneTest, StrayMarkerCoverVersionAndCoverTextLoseNothing) {
  FirstRun();
  net.prefs().SetString(SaveKeys::PlayerCover("seaside"), "aGVsbG8=");
  net.prefs().SetInt(SaveKeys::PlayerCover("forest"), 42);
  net.prefs().SetInt("seaside_fav", 1);
  ASSERT_TRUE(net.prefs().Save());
  std::string text;
  {
    std::ifstream in(net.dataDir() / "prefs.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto replace = [&](const std::string& from, const std::string& to) {
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << text;
    text.replace(at, from.size(), to);
  };
  replace("\"plumora4\":0", "\"plumora4\":true");
  replace("\"seaside_cover\":1", "\"seaside_cover\":\"1\"");
  std::ofstream(net.dataDir() / "prefs.json", std::ios::trunc) << text;
  net.Restart();
  net.server().ResetCounts();
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel") || InMainMenu(); }));
  ASSERT_TRUE(DialogShows("ContinuePanel")) << "the seaside cover's version is unknown";
  EXPECT_EQ(net.cache().ListVersions("forest_cover").size(), 1u) << "no first-run wipe";
  EXPECT_EQ(net.prefs().GetInt("seaside_fav"), 1);
  EXPECT_TRUE(net.prefs().HoldsInt("plumora4"));
  EXPECT_EQ(net.prefs().GetInt("plumora4"), 0);
  Press("Continue");
  ASSERT_TRUE(RunUntil([&] { return InMainMenu() && !net.prefs().HasKey(SaveKeys::PlayerCover("forest")); }))
      << "the menu shows forest first and removes its cover that is not a text";
  EXPECT_EQ(Requests("seaside/seaside_cover.manifest"), 1u) << "checked again (and found in the cache)";
  EXPECT_EQ(Requests("forest/forest_cover.manifest"), 0u);
  EXPECT_EQ(Requests("gamesetting"), 0u);
  EXPECT_TRUE(net.prefs().HoldsInt(SaveKeys::CoverVersion("seaside")));
  EXPECT_EQ(net.prefs().GetInt(SaveKeys::CoverVersion("seaside")), 1);
  EXPECT_EQ(net.prefs().GetString(SaveKeys::PlayerCover("seaside")), "aGVsbG8=") << "the catalogue version did not change";
  EXPECT_TRUE(net.log().Contains("the saved cover of forest is not a text; it is removed"));
}

// A data folder that cannot be written: the player is told once, and the
// verified bundle cache is not wiped at every start.
TEST_F(StartSceneTest, PreferencesThatCannotBeSavedAreToldAndKeepTheCache) {
  FirstRun();
  net.Restart();
  std::filesystem::remove_all(net.dataDir());
  std::ofstream(net.dataDir()) << "a file where the data folder belongs";
  net.Restart();
  net.server().ResetCounts();
  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  EXPECT_EQ(net.cache().ListVersions("forest_cover").size(), 1u) << "the cache was kept";
  EXPECT_TRUE(net.log().Contains("Preferences cannot be saved (Not a directory); the bundle cache is kept"));
  Press("Continue");
  ASSERT_TRUE(RunUntil([&] { return InMainMenu() && DialogShows("WarnPanel"); }));
  EXPECT_EQ(DialogText(), "Progress cannot be saved: Not a directory");
  EXPECT_EQ(Requests("forest/forest_cover"), 0u) << "the covers came from the cache";
  EXPECT_EQ(Requests("gamesetting"), 0u);
}

// A catalogue whose hash is right but whose GameSetting record cannot be read
// is answered like a failed download and not kept; once the server is put
// right, retrying reads the manifest again and goes on.
TEST_F(StartSceneTest, AnUnreadableCatalogueAsksForARetryAndIsNotKept) {
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto bundle = net.served() / "gamesetting";
  const std::string good = read(bundle), goodManifest = read(net.served() / "gamesetting.manifest");
  pack::ZipWriter zip;
  zip.Add("records/GameSetting.json", std::string(R"({"gameStages": 5})"), pack::ZipWriter::Method::Deflate);
  zip.Add("index.json",
          std::string(R"({"records":[{"name":"GameSetting","type":"GameSetting","entry":"records/GameSetting.json"}],)"
                      R"("pictures":[]})"),
          pack::ZipWriter::Method::Deflate);
  auto bytes = zip.Finish();
  const std::string bad(bytes.begin(), bytes.end());
  std::ofstream(bundle, std::ios::binary | std::ios::trunc) << bad;
  std::ofstream(net.served() / "gamesetting.manifest", std::ios::trunc)
      << "PlumoraBundle: 1\nCRC: " << Crc32(bad) << "\nName: gamesetting\nSize: " << bad.size()
      << "\nContents: 1 records, 0 pictures\nHash: " << HashBytes(bad).ToHex() << "\n";

  Launch();
  ASSERT_TRUE(RunUntil([&] { return DialogShows("RetryPanel"); }));
  EXPECT_EQ(DialogText(), "unable to download GameSetting");
  EXPECT_TRUE(net.log().ContainsPart("the catalogue has no readable GameSetting record: "));
  EXPECT_TRUE(net.cache().ListVersions("gamesetting").empty()) << "a catalogue that cannot be read is not kept";

  std::ofstream(bundle, std::ios::binary | std::ios::trunc) << good;
  std::ofstream(net.served() / "gamesetting.manifest", std::ios::trunc) << goodManifest;
  Press("Retry");  // still the old manifest's hash and size: the download does not fit them
  ASSERT_TRUE(RunUntil([&] { return DialogShows("RetryPanel"); }));
  EXPECT_EQ(DialogText(), "unable to download GameSetting");
  Press("Retry");  // reads the manifest again first
  ASSERT_TRUE(RunUntil([&] { return DialogShows("ContinuePanel"); }));
  EXPECT_EQ(Requests("gamesetting.manifest"), 2u);
  EXPECT_EQ(net.cache().ListVersions("gamesetting"), (std::vector<Hash128>{HashBytes(good)}));
}

TEST_F(StartSceneTest, LeavingForPlayAndBackKeepsTheStageAndSaves) {
  FirstRun();
  RunUntil([&] { return !net.world().FindActive("Cover"); });
  GameControl::Instance->GotoPlay("seaside");
  ASSERT_TRUE(RunUntil([&] { return net.world().sceneName() == kPlayScene; }));
  EXPECT_EQ(Preferences(net.dataDir() / "prefs.json").GetInt(SaveKeys::CoverVersion("seaside")), 1);
  net.prefs().SetInt("marker", 7);
  double asked = net.world().time().time;
  bool ran = false;
  double ranAt = 0;
  GameControl::Instance->GoToMainMenu([&] {
    ran = true;
    ranAt = net.world().time().time;
    EXPECT_EQ(net.world().sceneName(), kPlayScene) << "the action runs while the old scene exists";
  });
  EXPECT_EQ(Preferences(net.dataDir() / "prefs.json").GetInt("marker"), 7) << "saved before the switch";
  ASSERT_TRUE(RunUntil([&] { return InMainMenu(); }));
  EXPECT_TRUE(ran);
  EXPECT_NEAR(ranAt - asked, 0.5, 1.5 / 60);
  EXPECT_EQ(GameControl::Instance->currentStage, "seaside");
  net.world().SendQuit();
  net.prefs().SetInt("after", 1);
  net.world().SendQuit();
  EXPECT_EQ(Preferences(net.dataDir() / "prefs.json").GetInt("after"), 1) << "quitting saves";
}

}  // namespace
}  // namespace plumora
