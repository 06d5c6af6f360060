// The advertising controller in the real game, from the start scene on:
// the banner at start and after every transition, and the house
// advertisements served from the real content through the content store.

#include "view/HouseAds.h"

#include <gtest/gtest.h>

#include "content/GameControl.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/scenes/PlayWorld.h"
#include "tests/view/FakeAdLayer.h"
#include "view/AdControl.h"

namespace plumora {
namespace {

using testkit::MenuWorld;

// Downloads and builds the forest stage, then makes sure the house card is up
// (the build's own interstitial, or one shown once it has loaded).
void ShowCardOverBuiltStage(testkit::PlayWorld& m) {
  m.Launch();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  m.Tap("Download");
  ASSERT_TRUE(m.Built());
  if (!m.Find("HouseAd")) {
    ASSERT_TRUE(m.net.RunUntil([&] { return AdControl::instance->_interstitialAd != nullptr; }));
    AdControl::instance->ShowInterstitial();
  }
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("HouseAd") != nullptr; }));
}

TEST(HouseAds, TheBannerIsRequestedAtStartAndAfterEveryTransition) {
  testkit::FakeAdLayer layer;  // outlives the world that uses it
  testkit::PlayWorld m;
  m.config.adLayer = &layer;
  m.Launch();
  layer.FinishInit();
  // Start-up's own transition to the main menu ended before the layer was ready.
  EXPECT_EQ(layer.bannerLoads, 2);
  EXPECT_EQ(layer.bannersCreated, 1);

  int before = layer.bannerLoads;
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  m.net.RunFor(0.1);
  EXPECT_EQ(layer.bannerLoads, before + 1) << "into the play scene";
  m.Tap("Download");
  ASSERT_TRUE(m.Built());
  m.Leave();
  m.net.RunFor(0.1);
  EXPECT_EQ(layer.bannerLoads, before + 2) << "back in the main menu";
  EXPECT_EQ(layer.bannersCreated, 1) << "one banner view for the whole run";
}

TEST(HouseAds, HouseAdvertisementsShowOtherStagesAndCloseWithTheirButton) {
  MenuWorld m;
  m.Launch();
  ASSERT_TRUE(m.net.RunUntil([&] {
    return m.Find("Banner") && m.net.log().ContainsPart("Interstitial ad loaded with response : ") &&
           m.net.log().ContainsPart("App open ad loaded with response : ");
  })) << "the house advertisements never loaded";
  auto* banner = m.Find("BannerCover")->GetComponent<UiImage>();
  ASSERT_TRUE(banner->sprite) << "the banner shows a stage's cover";
  EXPECT_TRUE(m.net.log().ContainsPart("house interstitial advertisement for ")) << "the response names the stage";

  AdControl::instance->ShowInterstitial();
  ASSERT_NE(m.Find("HouseAd"), nullptr);
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad full screen content opened."));
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad recorded an impression."));
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad paid 0 USD.")) << "a house advertisement earns nothing";
  // The card lies over the main menu and its banner: the menu cannot be pressed.
  RebuildLayouts(m.net.world());
  Rect play = RectOf(*m.Find("Play"));
  Object* hit = UiInput(m.net.world()).Raycast({play.x + play.width / 2, play.y + play.height / 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == m.Find("HouseAd") || hit->IsDescendantOf(m.Find("HouseAd"))) << hit->name();

  m.net.log().Clear();
  m.TapAndStep("AdClose");
  EXPECT_EQ(m.Find("HouseAd"), nullptr);
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad full screen content closed."));
  EXPECT_TRUE(m.net.log().Contains("Loading the interstitial ad.")) << "replaced at once";
  EXPECT_TRUE(m.net.RunUntil([&] { return m.net.log().ContainsPart("Interstitial ad loaded with response : "); }));
}

// Over the play scene the mark, the card and the close button lie clear of
// each other, of the top bar and of the banner's strip, on a 9 : 16 phone, a
// tall phone and a landscape window (each played from the start, as the
// scene and the card are laid out for the window they open in).
TEST(HouseAds, TheFullScreenCardKeepsClearOfThePlaySceneTopBar) {
  struct Restore {
    ~Restore() {
      Screen::SetWideCanvasHeight(RectTransform::kReferenceSize.y);
      Screen::Set(540, 960);
    }
  } restore;
  auto overlaps = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  const char* parts[] = {"AdMark", "AdCard", "AdClose"};
  const char* bar[] = {"TopBar", "Home"};
  for (Vec2 window : {Vec2{540, 960}, Vec2{540, 1170}, Vec2{1280, 720}}) {
    SCOPED_TRACE(std::to_string(int(window.x)) + "x" + std::to_string(int(window.y)));
    Screen::Set(int(window.x), int(window.y));
    testkit::PlayWorld m;
    ASSERT_NO_FATAL_FAILURE(ShowCardOverBuiltStage(m));
    RebuildLayouts(m.net.world());
    const Vec2 canvas = RectTransform::CanvasSize();
    for (const char* a : parts) {
      Rect r = RectOf(*m.Find(a));
      for (const char* b : parts)
        if (a != b) EXPECT_FALSE(overlaps(r, RectOf(*m.Find(b)))) << a << " over " << b;
      for (const char* b : bar) EXPECT_FALSE(overlaps(r, RectOf(*m.Find(b)))) << a << " over " << b;
      EXPECT_GE(r.y, 150) << a << " over the banner's strip";
      EXPECT_LE(r.y + r.height, canvas.y) << a << " past the top edge";
      EXPECT_GE(r.x, 0) << a << " past the left edge";
      EXPECT_LE(r.x + r.width, canvas.x) << a << " past the right edge";
    }
    for (const char* inside : {"AdCover", "AdOpen", "AdTitle"}) {
      Rect r = RectOf(*m.Find(inside)), card = RectOf(*m.Find("AdCard"));
      EXPECT_TRUE(r.x >= card.x && r.y >= card.y && r.x + r.width <= card.x + card.width &&
                  r.y + r.height <= card.y + card.height)
          << inside << " outside the card";
    }
    m.TapAndStep("AdClose");
    EXPECT_EQ(m.Find("HouseAd"), nullptr) << "the close button is still what a tap reaches";
  }
}

// "Dress up!" on the interstitial after a build opens the advertised stage
// the way the menu's Play does: the stage played is left, the other one's
// download screen shows.
TEST(HouseAds, DressUpOpensTheAdvertisedStage) {
  testkit::PlayWorld m;
  ASSERT_NO_FATAL_FAILURE(ShowCardOverBuiltStage(m));
  Handle<StageControl> old(StageControl::Instance);
  m.TapAndStep("AdOpen");
  EXPECT_EQ(m.Find("HouseAd"), nullptr);
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad was clicked."));
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad full screen content closed."));
  EXPECT_EQ(GameControl::CurrentStage(), "seaside") << "the card advertises the other stage";
  ASSERT_TRUE(m.net.RunUntil([&] { return !old.get() && m.PanelShown(); })) << "its download screen";
  EXPECT_EQ(m.net.world().sceneName(), kPlayScene);
}

TEST(HouseAds, WithoutTheNetworkAppOpenRetriesEverySecondAndPlayGoesOn) {
  MenuWorld m;
  m.Launch();
  ASSERT_TRUE(m.net.RunUntil([&] { return AdControl::instance->IsAdAvailable(); }));
  AdControl::instance->ShowAppOpenAd();
  ASSERT_NE(m.Find("HouseAd"), nullptr);

  m.net.server().Stop();
  m.net.log().Clear();
  double closedAt = m.net.world().time().time;
  m.TapAndStep("AdClose");
  const std::string failure = "app open ad failed to load an ad with error : ";
  auto failures = [&] {
    std::size_t n = 0;
    for (const std::string& line : m.net.log().Texts(LogLevel::Error)) n += line.rfind(failure, 0) == 0;
    return n;
  };
  ASSERT_TRUE(m.net.RunUntil([&] { return failures() >= 3; }));
  EXPECT_GE(m.net.world().time().time - closedAt, 2.0) << "one attempt a second";
  EXPECT_EQ(m.net.log().Count("Loading the app open ad."), failures()) << "every attempt logged, every failure too";
  EXPECT_FALSE(Warning::Instance->warningPanel->activeSelf()) << "no dialog: advertising failures do not change play";
  m.TapAndStep("Next");
  EXPECT_EQ(m.Page(), "2/2") << "the menu still answers";
}

TEST(HouseAds, WithAdvertisingOffNoCardIsLoadedOrShown) {
  MenuWorld m;
  m.config.ads = false;
  m.Launch();
  m.net.RunFor(0.5);
  m.net.log().Clear();
  AdControl::instance->ShowInterstitial();
  AdControl::instance->ShowAppOpenAd();
  AdControl::instance->CallShowAppAd();
  m.net.headless().Step();
  EXPECT_TRUE(m.net.log().Texts(LogLevel::Error).empty())
      << "nothing is \"not ready\" when nothing was meant to be: " << m.net.log().Texts(LogLevel::Error).front();
  EXPECT_EQ(m.Find("Banner"), nullptr);
  EXPECT_EQ(m.Find("HouseAd"), nullptr);
  EXPECT_EQ(m.net.server().RequestCount("/plumora-4/seaside/seaside_cover.manifest") +
                m.net.server().RequestCount("/plumora-4/forest/forest_cover.manifest"),
            2u)
      << "only the start-up's own manifest requests";
}

}  // namespace
}  // namespace plumora
