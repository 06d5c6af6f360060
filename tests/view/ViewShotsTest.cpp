// Screenshots of the view's screens in the real game, drawn offscreen on the
// packed demo content and written to <build>/screenshots: the main menu with
// the house banner along its bottom, a house interstitial over it, the play
// scene with its banner, and the capture panel.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/Platform.h"
#include "stage/StageControl.h"
#include "tests/scenes/MenuWorld.h"
#include "view/AdControl.h"

namespace plumora {
namespace {

using testkit::MenuWorld;

class ViewShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)videoHeld;
    if (!std::filesystem::exists(testkit::BinaryDir() / "served/plumora-4/gamesetting"))
      GTEST_SKIP() << "the demo content is not packed in this build";
    // The demo's own content and resources (its palettes), as the game ships them.
    mw = std::make_unique<MenuWorld>(
        testkit::ContentWorld::Packed{testkit::BinaryDir() / "served", testkit::SourceDir() / "resources"});
    PlatformOptions o;
    o.width = 540;
    o.height = 960;
    o.vsync = false;
    platform = std::make_unique<Platform>(o);
    if (!platform->Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform->error();
  }
  void TearDown() override {
    if (platform && mw) mw->net.world().SetPlatform(nullptr);
    platform.reset();
  }
  Image Shoot(const std::string& name) {
    for (int i = 0; i < 20; ++i) mw->net.headless().Step();
    auto image = platform->CaptureFrame(mw->net.world());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    auto dir = testkit::BinaryDir() / "screenshots";
    std::filesystem::create_directories(dir);
    testkit::WritePng(dir / name, *image);
    return *image;
  }
  // The colour of the canvas point (x, y up) in a 540 x 960 picture.
  static const std::uint8_t* At(const Image& img, float x, float y) {
    return img.At(static_cast<int>(x / 2), static_cast<int>((1920 - y) / 2));
  }

  std::unique_ptr<MenuWorld> mw;
  std::unique_ptr<Platform> platform;
};

TEST_F(ViewShotsTest, TheBannerUnderTheMenuAndAHouseInterstitial) {
  mw->net.world().SetPlatform(platform.get());
  mw->Launch();
  ASSERT_TRUE(mw->net.RunUntil([&] {
    return mw->menu().coverImg->sprite && mw->Find("Banner") && AdControl::instance->_interstitialAd;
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
  mw->TapAndStep("AdClose");
  EXPECT_EQ(mw->Find("HouseAd"), nullptr);
}

TEST_F(ViewShotsTest, ThePlaySceneWithItsBannerAndTheCapturePanel) {
  mw->net.world().SetPlatform(platform.get());
  mw->Launch();
  ASSERT_TRUE(mw->net.RunUntil([&] { return mw->menu().coverImg->sprite && mw->Find("Banner"); }, 10));
  mw->Tap("Play");
  ASSERT_TRUE(mw->net.RunUntil([&] { return mw->Find("Download") && mw->Uncovered(); }, 10));
  mw->Tap("Download");
  ASSERT_TRUE(mw->net.RunUntil([&] { return StageControl::Instance && StageControl::Instance->isPlay; }, 20));
  if (mw->Find("HouseAd")) mw->TapAndStep("AdClose");  // the interstitial after the build
  ASSERT_TRUE(mw->net.RunUntil([&] { return mw->Uncovered() && mw->Find("Banner"); }, 10));
  Image play = Shoot("play_banner.png");
  ASSERT_FALSE(play.Empty());
  EXPECT_GT(At(play, 20, 20)[0], 240) << "the banner along the bottom";

  mw->TapAndStep("Camera");
  Image panel = Shoot("capture_panel.png");
  ASSERT_FALSE(panel.Empty());
  EXPECT_LT(At(panel, 20, 1000)[0], 200) << "the stage is dimmed behind the panel";
}

}  // namespace
}  // namespace plumora
