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
    auto demo = testkit::BinaryDir() / "served" / "plumora-4";
    if (!std::filesystem::exists(demo / "gamesetting")) GTEST_SKIP() << "the demo content is not packed in this build";
    std::filesystem::copy(demo, m.net.served(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    PlatformOptions o;
    o.width = 540;
    o.height = 960;
    o.vsync = false;
    platform = std::make_unique<Platform>(o);
    if (!platform->Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform->error();
  }
  void TearDown() override {
    if (platform) m.net.world().SetPlatform(nullptr);
    platform.reset();
  }
  Image Shoot(const std::string& name) {
    for (int i = 0; i < 20; ++i) m.net.headless().Step();
    auto image = platform->CaptureFrame(m.net.world());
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

  MenuWorld m;
  std::unique_ptr<Platform> platform;
};

TEST_F(ViewShotsTest, TheBannerUnderTheMenuAndAHouseInterstitial) {
  m.net.world().SetPlatform(platform.get());
  m.Launch();
  ASSERT_TRUE(m.net.RunUntil([&] {
    return m.menu().coverImg->sprite && m.Find("Banner") && AdControl::instance->_interstitialAd;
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
  m.TapAndStep("AdClose");
  EXPECT_EQ(m.Find("HouseAd"), nullptr);
}

TEST_F(ViewShotsTest, ThePlaySceneWithItsBannerAndTheCapturePanel) {
  m.net.world().SetPlatform(platform.get());
  m.Launch();
  ASSERT_TRUE(m.net.RunUntil([&] { return m.menu().coverImg->sprite && m.Find("Banner"); }, 10));
  m.Tap("Play");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("Download") && m.Uncovered(); }, 10));
  m.Tap("Download");
  ASSERT_TRUE(m.net.RunUntil([&] { return StageControl::Instance && StageControl::Instance->isPlay; }, 20));
  if (m.Find("HouseAd")) m.TapAndStep("AdClose");  // the interstitial after the build
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Uncovered() && m.Find("Banner"); }, 10));
  Image play = Shoot("play_banner.png");
  ASSERT_FALSE(play.Empty());
  EXPECT_GT(At(play, 20, 20)[0], 240) << "the banner along the bottom";

  m.TapAndStep("Camera");
  Image panel = Shoot("capture_panel.png");
  ASSERT_FALSE(panel.Empty());
  EXPECT_LT(At(panel, 20, 1000)[0], 200) << "the stage is dimmed behind the panel";
}

}  // namespace
}  // namespace plumora
