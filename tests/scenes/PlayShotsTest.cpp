// Screenshots of the real play scene on the first demo stage, drawn offscreen
// into <build>/screenshots: the download screen mid-download, the built stage
// in custom mode, colour mode, and the reset question of a later visit.

#include <gtest/gtest.h>

#include "tests/scenes/PlayWorld.h"
#include "tests/scenes/Shots.h"

namespace plumora {
namespace {

using testkit::PlayWorld;

class PlayShotsTest : public testkit::Shots<PlayWorld> {
 protected:
  // Presses Play on the menu's first stage and waits for the play scene.
  void Play() {
    m.Tap("Play");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.world().sceneName() == kPlayScene && StageControl::Instance; }));
  }
  // Nothing pressable is drawn over the banner's strip (y below 150): the
  // objects a player presses lie wholly above it.
  void ExpectBannerFree() {
    RebuildLayouts(m.net.world());
    for (Object* root : m.net.world().Roots())
      for (Selectable* b : root->GetComponentsInChildren<Selectable>()) {
        Object& o = b->object();
        Rect r = RectOf(o);
        EXPECT_GE(r.y, 150 - 0.5f) << o.name() << " reaches into the banner";
      }
  }
};

TEST_F(PlayShotsTest, DownloadCustomColourAndReset) {
  if (!UseDemo()) GTEST_SKIP() << "the demo content is not packed in this build";
  m.net.world().SetPlatform(platform.get());
  m.config.ads = false;  // pictures of the stage itself, as for any screenshot run
  m.Launch();
  Play();
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }, 30));
  UpdateStage* screen = m.Screen();
  ASSERT_GE(screen->assetList.size(), 3u);
  // The third bundle sends half of itself and then holds: the bar stops part-way.
  std::string stage = screen->stage;
  std::string held = stage + "/" + screen->assetList[2];
  m.net.server().SetFault(testkit::ContentWorld::UrlPath(held), Fault::StallBody(std::nullopt, std::chrono::milliseconds(3000)), 1);
  Shoot("play_download_offer.png", 5);
  m.Tap("Download");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Detail().rfind("Download Stage Assets (2/", 0) == 0 && m.Detail().back() == '%'; }, 30));
  Image loading = Shoot("play_downloading.png", 10);
  ASSERT_FALSE(loading.Empty());

  ASSERT_TRUE(m.net.RunUntil([&] { return Warning::Instance && Warning::Instance->retryPanel->activeSelf(); }, 30));
  m.TapAndStep("Retry");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.stage().isPlay && m.Uncovered(); }, 60));
  // The second category (hair on the demo stages): its first entry lists its items.
  TabGroup* categories = m.stage().characterMenu->categoryBox.get();
  ASSERT_TRUE(categories && categories->tabButtons.size() >= 2);
  m.Tap(&categories->tabButtons[1]->object());
  EXPECT_FALSE(m.stage().itemBox->tabButtons.empty()) << "the item box lists the entry's items";
  ExpectBannerFree();
  Image custom = Shoot("play_custom.png", 40);
  ASSERT_FALSE(custom.Empty());

  m.stage().GoToColor();
  ExpectBannerFree();
  Shoot("play_colour.png", 40);
  m.Tap("Dress");
  EXPECT_FALSE(m.stage().isColorMode) << "the colour panels lead back to dressing";

  m.Leave();
  Play();
  ASSERT_TRUE(m.net.RunUntil([&] { return m.ResetAsked(); }, 60));
  Shoot("play_reset_question.png", 20);
  m.TapAndStep("No");
}

}  // namespace
}  // namespace plumora
