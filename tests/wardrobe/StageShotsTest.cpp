// Stages with their background, props and effects, drawn offscreen through
// the real play scene (SDL's offscreen driver, EGL on Mesa's software
// rasteriser): the slots' depths seen as pixels on a fixture stage, and a
// contact sheet of every demo stage dressed and furnished, written to
// <build>/screenshots/stages_sheet.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "tests/scenes/Shots.h"
#include "tests/wardrobe/StageWorld.h"
#include "wardrobe/look/LookDice.h"

namespace plumora::testkit {
namespace {

// The offscreen window is ShotWindow's; the world is made by the test.
class StageShotsTest : public ShotWindow {
 protected:
  void TearDown() override { Close(w ? &w->net : nullptr); }
  void Start() {
    w->net.world().SetPlatform(platform.get());
    w->Launch();
  }

  // The stage alone: the part of the window the stage's camera draws in,
  // the panels hidden for the picture. (Drawing is attached for the picture
  // only when `drawOnlyShots` is set: software GL makes every drawn frame slow.)
  Image Stage() {
    if (drawOnlyShots) w->net.world().SetPlatform(platform.get());
    Object* canvas = w->Find("PlayCanvas");
    canvas->SetActive(false);
    for (int i = 0; i < 30; ++i) w->net.headless().Step();
    auto image = platform->CaptureFrame(w->net.world());
    canvas->SetActive(true);
    if (drawOnlyShots) w->net.world().SetPlatform(nullptr);
    EXPECT_TRUE(image.has_value());
    if (!image) return Image{};
    Rect view = Camera::Main(w->net.world())->WindowRect();
    Image stage;
    stage.width = static_cast<int>(view.width);
    stage.height = static_cast<int>(view.height);
    stage.pixels.resize(static_cast<std::size_t>(stage.width) * stage.height * 4);
    for (int y = 0; y < stage.height; ++y)
      for (int x = 0; x < stage.width; ++x)
        std::copy_n(image->At(int(view.x) + x, int(view.y) + y), 4, stage.At(x, y));
    return stage;
  }
  // The pixel of a Stage() picture (rows top down) showing a world point.
  std::array<int, 3> At(const Image& image, float x, float y) {
    Camera* camera = Camera::Main(w->net.world());
    Vec3 p = camera->WorldToScreenPoint({x, y, 0});
    const std::uint8_t* c = image.At(int(p.x), camera->pixelHeight() - 1 - int(p.y));
    return {c[0], c[1], c[2]};
  }
  std::array<int, 3> BaseOf(const std::string& id) {
    Color c = w->colors().GetColor(id)->GetColor("_BaseColor");
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
  }
  static void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << what << " channel " << i;
  }

  static bool DemoPacked() { return std::filesystem::exists(BinaryDir() / "served/plumora-4/gamesetting"); }
  // The real game on the packed demo content, drawing only for the shots.
  void StartDemo() {
    w = std::make_unique<StageWorld>(ContentWorld::Packed{BinaryDir() / "served", SourceDir() / "resources"});
    Start();
    w->net.world().SetPlatform(nullptr);
    drawOnlyShots = true;
  }

  // The shots at half size in rows of `columns`, on the ink colour.
  static Image Sheet(const std::vector<Image>& shots, int columns) {
    constexpr int kCell = 2, kGap = 12;
    const int cellW = shots[0].width / kCell, cellH = shots[0].height / kCell;
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    Image sheet = SolidImage(columns * cellW + (columns + 1) * kGap, rows * cellH + (rows + 1) * kGap, 0x3b, 0x2a, 0x3f);
    for (std::size_t k = 0; k < shots.size(); ++k) {
      const int left = kGap + static_cast<int>(k % columns) * (cellW + kGap);
      const int top = kGap + static_cast<int>(k / columns) * (cellH + kGap);
      for (int y = 0; y < cellH; ++y)
        for (int x = 0; x < cellW; ++x) {
          int sum[3] = {0, 0, 0};
          for (int dy = 0; dy < kCell; ++dy)
            for (int dx = 0; dx < kCell; ++dx)
              for (int c = 0; c < 3; ++c) sum[c] += shots[k].At(x * kCell + dx, y * kCell + dy)[c];
          std::uint8_t* out = sheet.At(left + x, top + y);
          for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / (kCell * kCell));
          out[3] = 255;
        }
    }
    return sheet;
  }

  std::unique_ptr<StageWorld> w;
  bool drawOnlyShots = false;
};

// Big plain pictures on the fixture stage, overlapping where the depths
// decide what shows: the sky (background) fills the view, the tree (prop)
// stands left of the girl and under her left side, the body (a listed
// category) in the middle, the sparkle (effect) over her upper half.
TEST_F(StageShotsTest, TheBackgroundLiesBehindEveryCategoryThePropsBetweenAndTheEffectsInFront) {
  w = std::make_unique<StageWorld>();
  auto tree = w->net.CopyFixture("depths");
  WritePng(tree / "bgasset/sky.png", SolidImage(1400, 1400, 170, 170, 170));
  WritePng(tree / "propasset/tree.png", SolidImage(300, 300, 0, 200, 0));              // 3 x 3 units at (-2, 0)
  WritePng(tree / "effectasset/spark.png", SolidImage(100, 100, 170, 170, 170));       // 2 x 2 units, from (0, 0) up
  WritePng(tree / "stages/forest/skin/body.png", SolidImage(200, 400, 170, 170, 170)); // 2 x 4 units at (0, 0)
  w->net.Repack(tree);
  Preferences& prefs = w->prefs();
  prefs.SetInt("plumora4", 0);
  prefs.SetString("forest_bgasset_selected", "sky");
  prefs.SetString("forest_bgasset_colors", "White+1");
  prefs.SetString("forest_propasset_selected", "tree");
  prefs.SetString("forest_effectasset_selected", "sparkle");
  prefs.SetString("forest_effectasset_colors", "Rose+1");
  prefs.SetString("forest_Girl_skin", "Skin+3");
  Start();
  w->Enter();
  ASSERT_TRUE(w->Slot("bgasset").selected && w->Slot("propasset").selected && w->Slot("effectasset").selected);

  Image shot = Stage();
  ASSERT_FALSE(shot.Empty());
  ExpectNear(At(shot, 2.5f, 4.5f), BaseOf("White+1"), "the background alone");
  ExpectNear(At(shot, -3.f, 0.5f), {0, 200, 0}, "the prop in front of the background");
  ExpectNear(At(shot, -0.75f, -1.f), BaseOf("Skin+3"), "the body in front of the prop");
  ExpectNear(At(shot, 0.5f, 1.f), BaseOf("Rose+1"), "the effect in front of the body");
}

// What each demo stage's background, props and effects slots hold on the sheet.
const std::map<std::string, std::array<std::string, 3>> kFurnishing = {
    {"sweetie", {"dots", "balloons", "hearts"}},   {"school", {"room", "plant", "sparkles"}},
    {"garden", {"meadow", "flowerpot_big", "petals"}}, {"summer", {"beach", "parasol", "bubbles"}},
    {"pajama", {"hearts", "teddy", "sparkles"}},   {"winter", {"room", "lamp", "snow"}},
    {"party", {"curtain", "cake", "sparkles"}},    {"starlight", {"night", "starlamp", "stardust"}},
    {"picnic", {"meadow", "basket", "petals"}},
};

// Every demo stage as a player leaves it: dressed (defaults, a hat and
// shoes) with a background, props and effects chosen, the stage's own items
// where it has them. The sheet goes into the README.
TEST_F(StageShotsTest, EveryDemoStageDressedAndFurnishedOnOneContactSheet) {
  if (!DemoPacked()) GTEST_SKIP() << "the build has not packed the demo content";
  StartDemo();
  constexpr int kColumns = 3;  // each shot at half size
  std::vector<Image> shots;
  const std::size_t stages = w->menu().stageList.size();
  ASSERT_GE(stages, 9u);
  for (std::size_t i = 0; i < stages; ++i) {
    SCOPED_TRACE(i);
    if (i) w->TapAndStep("Next");
    const std::string name = w->menu().stageList[i].name;
    w->Enter();
    TabGroup& characters = *w->stage().characterGroup;
    if (characters.tabButtons.size() > 1) {  // a stage with characters: a hat and shoes
      w->OpenEntry(3, 0);
      w->TapItem(i % w->ItemButtons().size());
      w->OpenEntry(2, 2);
      w->TapItem((i + 1) % w->ItemButtons().size());
      w->TapCharacter(characters.tabButtons.size() - 1);
    }
    ASSERT_TRUE(kFurnishing.count(name)) << name;
    for (std::size_t slot = 0; slot < 3; ++slot) {
      w->OpenEntry(0, slot);
      // The last item of that name (names are unique in a slot; a stage's own item comes after the shared ones).
      auto listed = w->Listed();
      auto at = std::find(listed.rbegin(), listed.rend(), kFurnishing.at(name)[slot]);
      ASSERT_NE(at, listed.rend()) << kFurnishing.at(name)[slot];
      w->TapItem(static_cast<std::size_t>(listed.rend() - at - 1));
    }
    shots.push_back(Stage());
    ASSERT_FALSE(shots.back().Empty());
    w->Leave();
  }
  Keep("stages_sheet.png", Sheet(shots, kColumns));
}

// A dozen shuffles of the first demo stage's girl, seeds 1 to 12: the
// contact sheet of the README (<build>/screenshots/shuffle_sheet.png).
TEST_F(StageShotsTest, TwelveShufflesOfADemoStageOnOneContactSheet) {
  if (!DemoPacked()) GTEST_SKIP() << "the build has not packed the demo content";
  StartDemo();
  w->Enter();
  std::vector<Image> shots;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    LookDice::SetFirstSeed(seed);
    w->Tap("Shuffle");
    w->net.headless().Step();
    shots.push_back(Stage());
    ASSERT_FALSE(shots.back().Empty());
  }
  for (std::size_t a = 0; a < shots.size(); ++a)
    for (std::size_t b = a + 1; b < shots.size(); ++b)
      EXPECT_NE(shots[a].pixels, shots[b].pixels) << "seeds " << a + 1 << " and " << b + 1 << " look alike";
  Keep("shuffle_sheet.png", Sheet(shots, 4));
}

}  // namespace
}  // namespace plumora::testkit
