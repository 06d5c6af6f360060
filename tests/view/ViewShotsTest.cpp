// Screenshots of the view's screens in the real game, drawn offscreen on the
// packed demo content and written to <build>/screenshots: the main menu with
// the house banner along its bottom, a house interstitial over it, the play
// scene with its banner, and the capture panel.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <iterator>

#include "content/GameControl.h"
#include "engine/core/Text.h"
#include "engine/io/Base64.h"
#include "engine/io/IoServices.h"
#include "engine/io/Png.h"
#include "engine/io/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/ui/Selectable.h"
#include "stage/StageControl.h"
#include "tests/scenes/MenuWorld.h"
#include "tests/scenes/Shots.h"
#include "tests/testkit/TempDir.h"
#include "view/AdControl.h"
#include "view/CameraMove.h"
#include "view/ScreenCamera.h"
#include "widgets/Warning.h"

namespace plumora {
namespace {

using testkit::MenuWorld;
namespace fs = std::filesystem;

// The demo's own content and resources (its palettes), as the game ships them.
class ViewShotsTest : public testkit::DemoShots<MenuWorld> {
 protected:
  // From the menu to a built stage, with the interstitial after the build closed.
  // The waits are guards against hangs only: a loaded machine draws these
  // frames slowly.
  void EnterStage() {
    w->Launch();
    ASSERT_TRUE(w->net.RunUntil([&] { return w->menu().coverImg->sprite && w->Find("Banner"); }, 40));
    w->Tap("Play");
    ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("Download") && w->Uncovered(); }, 40));
    w->Tap("Download");
    ASSERT_TRUE(w->net.RunUntil([&] { return StageControl::Instance && StageControl::Instance->isPlay; }, 60));
    if (w->Find("WarnPanel")) w->TapAndStep("No");  // a revisit's reset question
    // The interstitial after the build, a few frames later.
    if (w->net.RunUntil([&] { return w->Find("HouseAd") != nullptr; }, 5)) w->TapAndStep("AdClose");
    ASSERT_TRUE(w->net.RunUntil([&] { return w->Uncovered() && w->Find("Banner"); }, 40));
  }
};

// Distinct colours among every 7th pixel: a blank or flat picture has one or two.
std::size_t Colours(const Image& img) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i + 3 < img.pixels.size(); i += 4 * 7)
    seen.insert(img.pixels[i] | img.pixels[i + 1] << 8 | img.pixels[i + 2] << 16 | std::uint32_t{img.pixels[i + 3]} << 24);
  return seen.size();
}

// The horizontal shift (in pixels, -limit..limit) that best lays `b` over `a`
// in their middle band: where a point of `a` at x lies at x + shift in `b`.
int BestShift(const Image& a, const Image& b, int limit) {
  int best = 0;
  double bestCost = 1e300;
  for (int s = -limit; s <= limit; ++s) {
    double cost = 0;
    for (int y = a.height / 4; y < a.height * 3 / 4; y += 3)
      for (int x = limit; x < a.width - limit; x += 3) {
        const std::uint8_t* p = a.At(x, y);
        const std::uint8_t* q = b.At(x + s, y);
        for (int c = 0; c < 3; ++c) cost += std::abs(int{p[c]} - int{q[c]});
      }
    if (cost < bestCost) bestCost = cost, best = s;
  }
  return best;
}

// A desktop gallery in a folder of its own, installed as the device's while it lives.
class Album {
 public:
  explicit Album(World& world) : gallery_(pictures_.path(), world.mainQueue()) {
    DeviceServices::Install({&gallery_, nullptr, "Plumora"});
  }
  ~Album() { DeviceServices::Uninstall(); }
  // The one picture saved into the album, once the gallery has written it.
  Result<Image> OnlyPicture() {
    gallery_.WaitIdle();
    std::vector<fs::path> files;
    for (auto& e : fs::recursive_directory_iterator(pictures_.path()))
      if (e.is_regular_file()) files.push_back(e.path());
    if (files.size() != 1) return Result<Image>::Fail(std::to_string(files.size()) + " pictures in the album");
    std::ifstream in(files[0], std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return DecodePng(bytes);
  }

 private:
  testkit::TempDir pictures_;
  DesktopGallery gallery_;
};

// The current stage's player-made cover, decoded.
Result<Image> PlayerCover() {
  std::optional<std::vector<std::uint8_t>> png =
      DecodeBase64(IoServices::Prefs().GetString(ToLower(GameControl::CurrentStage()) + "Cover"));
  if (!png) return Result<Image>::Fail("no cover text");
  return DecodePng(*png);
}

TEST_F(ViewShotsTest, TheBannerUnderTheMenuAndAHouseInterstitial) {
  w->Launch();
  ASSERT_TRUE(w->net.RunUntil([&] {
    return w->menu().coverImg->sprite && w->Find("Banner") && AdControl::instance->_interstitialAd;
  }, 10));
  Image menu = Shoot("main_menu_banner.png");
  ASSERT_FALSE(menu.Empty());
  const std::uint8_t* strip = At(menu, 20, 20);
  EXPECT_GT(strip[0], 240) << "the banner's light card fills the bottom corner";

  AdControl::instance->ShowInterstitial();
  Image ad = Shoot("house_interstitial.png");
  ASSERT_FALSE(ad.Empty());
  const std::uint8_t* backdrop = At(ad, 20, 1000);
  EXPECT_LT(backdrop[0], 120) << "the screen behind the card is darkened";
  w->TapAndStep("AdClose");
  EXPECT_EQ(w->Find("HouseAd"), nullptr);
}

TEST_F(ViewShotsTest, ThePlaySceneWithItsBannerAndTheCapturePanel) {
  EnterStage();
  Image play = Shoot("play_banner.png");
  ASSERT_FALSE(play.Empty());
  EXPECT_GT(At(play, 20, 20)[0], 240) << "the banner along the bottom";

  w->TapAndStep("Camera");
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("CapturePanel") != nullptr; })) << "the panel never opened";
  Image panel = Shoot("capture_panel.png");
  ASSERT_FALSE(panel.Empty());
  EXPECT_LT(At(panel, 20, 1000)[0], 200) << "the stage is dimmed behind the panel";
}

// A real save, drawn offscreen: the cover is the picture the panel showed
// and the gallery file a second rendering at the moment of Yes, both of
// what the player framed (position and zoom).
TEST_F(ViewShotsTest, ASavedPictureIsTheStageAsThePlayerFramedIt) {
  Album album(w->net.world());
  EnterStage();
  // Zoomed in, so that a small pan stays inside the bounds.
  Camera* main = Camera::Main(w->net.world());
  ASSERT_NE(main, nullptr);
  CameraMove* move = main->object().GetComponent<CameraMove>();
  move->slider->SetNormalizedValue(0.3f);
  w->net.headless().Step(3);
  const float size = main->orthographicSize;
  ASSERT_LT(size, 6.5f);

  w->TapAndStep("Camera");
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("CapturePanel") != nullptr; })) << "the panel never opened";
  w->Tap("Save");
  w->net.headless().Step();
  const float pan = 1.0f;  // world units, to the right
  main->object().localPosition.x += pan;
  w->net.headless().Step();
  w->Tap("Yes");
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("WarnPanel") != nullptr; }, 10)) << "the save's answer";
  EXPECT_EQ(Warning::Instance->description->text.rfind("saved to ", 0), 0u) << Warning::Instance->description->text;
  if (w->Find("HouseAd")) w->TapAndStep("AdClose");  // the interstitial after the save
  Shoot("saved_message.png");  // the long path wraps inside the dialog
  Result<Image> fresh = album.OnlyPicture();
  ASSERT_TRUE(fresh) << fresh.error();
  Result<Image> cover = PlayerCover();
  ASSERT_TRUE(cover) << cover.error();
  testkit::ShotWindow::Keep("saved_cover.png", *cover);
  testkit::ShotWindow::Keep("saved_gallery.png", *fresh);

  EXPECT_EQ(cover->width, 800);
  EXPECT_EQ(fresh->height, 1000);
  EXPECT_GT(Colours(*cover), 50u) << "the cover is the stage, not a blank picture";
  EXPECT_GT(Colours(*fresh), 50u) << "so is the gallery file";
  // The capture camera keeps the player's zoom: a pan of one world unit
  // moves the picture by the picture's height over the view's height.
  const int expected = static_cast<int>(std::lround(-pan * 1000 / (2 * size)));
  EXPECT_NEAR(BestShift(*cover, *fresh, 160), expected, 2)
      << "the gallery file is rendered after the pan, at the player's zoom";
}

// With "Transparent" on, the gallery file holds the characters alone: clear
// where the background was, opaque on the girl, the same size and framing;
// the cover (the panel's picture) stays whole.
TEST_F(ViewShotsTest, ATransparentSaveLeavesTheBackgroundOut) {
  Album album(w->net.world());
  EnterStage();
  w->TapAndStep("Camera");
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("CapturePanel") != nullptr; })) << "the panel never opened";
  ASSERT_FALSE(w->Find("TransparentOn"));
  w->TapAndStep("Transparent");
  ASSERT_TRUE(w->Find("TransparentOn")) << "the toggle shows it is on";
  w->Tap("Save");
  w->net.headless().Step();
  w->Tap("Yes");
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("WarnPanel") != nullptr; }, 10)) << "the save's answer";
  Result<Image> fresh = album.OnlyPicture();
  ASSERT_TRUE(fresh) << fresh.error();
  testkit::ShotWindow::Keep("saved_transparent.png", *fresh);
  EXPECT_EQ(fresh->width, 800);
  EXPECT_EQ(fresh->height, 1000);
  std::size_t clear = 0, opaque = 0;
  for (std::size_t i = 3; i < fresh->pixels.size(); i += 4) {
    clear += fresh->pixels[i] == 0;
    opaque += fresh->pixels[i] == 255;
  }
  const std::size_t all = fresh->pixels.size() / 4;
  EXPECT_GT(clear, all / 2) << "the background is left out";
  EXPECT_GT(opaque, all / 20) << "the characters are there";
  for (auto [x, y] : {std::pair{2, 2}, std::pair{797, 2}, std::pair{2, 997}, std::pair{797, 997}})
    EXPECT_EQ(fresh->At(x, y)[3], 0) << "corner " << x << "," << y;
  EXPECT_GT(Colours(*fresh), 50u) << "the characters in their colours";

  Result<Image> cover = PlayerCover();
  ASSERT_TRUE(cover) << cover.error();
  for (std::size_t i = 3; i < cover->pixels.size(); i += 4 * 997) ASSERT_EQ(cover->pixels[i], 255) << "the cover stays whole";
}

}  // namespace
}  // namespace plumora
