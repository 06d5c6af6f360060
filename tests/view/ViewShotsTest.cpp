// Screenshots of the view's screens in the real game, drawn offscreen on the
// packed demo content and written to <build>/screenshots: the main menu with
// the house banner along its bottom, a house interstitial over it, the play
// scene with its banner, and the capture panel.

#include <gtest/gtest.h>

#include "stage/StageControl.h"
#include "tests/scenes/MenuWorld.h"
#include "tests/scenes/Shots.h"
#include "view/AdControl.h"

namespace plumora {
namespace {

using testkit::MenuWorld;

// The demo's own content and resources (its palettes), as the game ships them.
class ViewShotsTest : public testkit::DemoShots<MenuWorld> {};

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
  w->Launch();
  ASSERT_TRUE(w->net.RunUntil([&] { return w->menu().coverImg->sprite && w->Find("Banner"); }, 10));
  w->Tap("Play");
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Find("Download") && w->Uncovered(); }, 10));
  w->Tap("Download");
  ASSERT_TRUE(w->net.RunUntil([&] { return StageControl::Instance && StageControl::Instance->isPlay; }, 20));
  if (w->Find("HouseAd")) w->TapAndStep("AdClose");  // the interstitial after the build
  ASSERT_TRUE(w->net.RunUntil([&] { return w->Uncovered() && w->Find("Banner"); }, 10));
  Image play = Shoot("play_banner.png");
  ASSERT_FALSE(play.Empty());
  EXPECT_GT(At(play, 20, 20)[0], 240) << "the banner along the bottom";

  w->TapAndStep("Camera");
  Image panel = Shoot("capture_panel.png");
  ASSERT_FALSE(panel.Empty());
  EXPECT_LT(At(panel, 20, 1000)[0], 200) << "the stage is dimmed behind the panel";
}

}  // namespace
}  // namespace plumora
