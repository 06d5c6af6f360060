/*
 * Drives AdControl through a fake advertising layer in a headless world and checks what it
 * requests, shows and logs for banner, interstitial and app-open advertisements. A test typically
 * steps the world once, finishes the layer's initialisation, then fills or fails the pending loads
 * and fires the advertisement's events by hand. Request counters on the layer and the world's log
 * are the evidence, so the order of log lines matters in many checks. Two kinds of time are kept
 * apart: stepping the world drives the retries, while the fixture's own clock decides when an
 * app-open advertisement expires.
 */
#include "view/AdControl.h"

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "tests/testkit/HeadlessWorld.h"
#include "tests/view/FakeAdLayer.h"

namespace plumora {
namespace {

using namespace std::chrono_literals;
using testkit::FakeAd;
using testkit::FakeAdLayer;

class AdControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads the fixture's `clock` at each call, so a test moves time by changing that
    // field. TearDown must remove it, or the global clock would go on pointing into a destroyed
    // fixture.
    LocalClock::Set([this] { return clock; });
    Object* services = w->CreateObject("Services");
    ads = services->AddComponent<AdControl>();
    ads->layer = &layer;
    ads->_adUnitIdBanner = "unit/banner";
    ads->_adUnitIdPre = "unit/interstitial";
    ads->_adUnitId_OpenApp = "unit/app-open";
  }
  void TearDown() override { LocalClock::Set(nullptr); }

  // Runs the first frame (Start initialises the layer) and lets the layer finish.
  void Started() {
    w.Step();
    layer.FinishInit();
  }
  std::vector<std::string> Errors() { return w.log().Texts(LogLevel::Error); }

  FakeAdLayer layer;  // outlives the world that uses it
  // Declared after `layer` because members are destroyed in reverse order: the world and its
  // AdControl go first, while the layer they point to still exists.
  testkit::HeadlessWorld w;
  AdControl* ads = nullptr;
  // Stands still unless a test adds to it; running the world for some seconds doesn't move it.
  LocalClock::TimePoint clock = LocalClock::TimePoint{} + 1000h;
};

TEST_F(AdControlTest, StartLoadsTheThreeFormatsOnceTheLayerIsReady) {
  w.Step();
  // None of the counters goes below zero, so a zero sum means each one is zero.
  EXPECT_EQ(layer.bannersCreated + layer.interstitialRequests + layer.appOpenRequests, 0)
      << "nothing is asked of a layer before it is ready";
  layer.FinishInit();
  // The whole log is compared, so this fixes the order of the three loads as well as their
  // wording.
  EXPECT_EQ(w.log().Texts(), (std::vector<std::string>{"Creating banner view", "Loading banner ad.",
                                                       "Loading the interstitial ad.", "Loading the app open ad."}));
  EXPECT_EQ(layer.units, (std::vector<std::string>{"unit/banner", "unit/interstitial", "unit/app-open"}));
  EXPECT_EQ(layer.bannerLoads, 1);
  EXPECT_EQ(layer.bannerSize.width, 1080) << "the full screen width";

  ads->LoadBanner();  // the end of a scene transition
  EXPECT_EQ(layer.bannersCreated, 1) << "the banner view is made once";
  EXPECT_EQ(layer.bannerLoads, 2) << "and reloaded with a new request";
}

TEST_F(AdControlTest, WithAdvertisingOffNothingIsLoadedOrShown) {
  // A null layer is what turns advertising off, and it has to be in place before the first step
  // runs Start.
  ads->layer = nullptr;
  w.Step();
  ads->LoadBanner();
  ads->ShowInterstitial();
  ads->CallShowAppAd();
  // Longer than the one-second retry of app-open loads, so a retry started by mistake would show
  // up in the log.
  w.RunSeconds(3);
  EXPECT_TRUE(w.log().Contains("Advertising is off."));
  EXPECT_FALSE(w.log().ContainsPart("Loading"));
  ads->ShowAppOpenAd();
  EXPECT_TRUE(Errors().empty()) << "nothing is \"not ready\" when nothing was meant to be";
  EXPECT_EQ(layer.bannersCreated + layer.interstitialRequests + layer.appOpenRequests, 0);
}

TEST_F(AdControlTest, AnInterstitialIsShownOnceAndReplacedWhenItCloses) {
  Started();
  std::shared_ptr<FakeAd> first = layer.FillInterstitial("first response");
  EXPECT_TRUE(w.log().Contains("Interstitial ad loaded with response : first response"));

  ads->ShowInterstitial();
  EXPECT_EQ(first->shows, 1);
  EXPECT_TRUE(w.log().Contains("Showing interstitial ad."));
  first->onAdFullScreenContentOpened.Invoke();
  first->onAdImpressionRecorded.Invoke();
  first->onAdPaid.Invoke(AdValue{1234567890123, "EUR"});
  first->onAdClicked.Invoke();
  // Drops the lines of the earlier events, leaving just what the close itself writes.
  w.log().Clear();
  first->onAdFullScreenContentClosed.Invoke();
  EXPECT_EQ(w.log().Texts(),
            (std::vector<std::string>{"Interstitial ad full screen content closed.", "Loading the interstitial ad."}));
  EXPECT_TRUE(first->destroyed) << "the shown one is destroyed before the next load";
  EXPECT_EQ(layer.interstitialRequests, 2);

  // A save right after: the replacement has not arrived yet.
  ads->ShowInterstitial();
  // The second request is still unfilled and the first advertisement destroyed, so there is
  // nothing to show.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Interstitial ad is not ready yet."}));
  EXPECT_EQ(first->shows, 1);
}

TEST_F(AdControlTest, TheEventLinesOfBothFormatsAreLoggedAsReported) {
  Started();
  struct Format {
    std::shared_ptr<FakeAd> ad;
    std::vector<std::string> lines;
  };
  // Both advertisements are filled here, before the loop, so their load lines are gone once the
  // log is cleared for each format.
  Format formats[] = {
      {layer.FillInterstitial(),
       {"Interstitial ad paid 1234567890123 EUR.", "Interstitial ad recorded an impression.",
        "Interstitial ad was clicked.", "Interstitial ad full screen content opened."}},
      {layer.FillAppOpen(),
       {"App open ad paid 1234567890123 EUR.", "App open ad recorded an impression.", "App open ad was clicked.",
        "App open ad full screen content opened."}},
  };
  for (Format& f : formats) {
    ASSERT_NE(f.ad, nullptr);
    w.log().Clear();
    f.ad->onAdPaid.Invoke(AdValue{1234567890123, "EUR"});  // exactly as reported, no scaling
    f.ad->onAdImpressionRecorded.Invoke();
    f.ad->onAdClicked.Invoke();
    f.ad->onAdFullScreenContentOpened.Invoke();
    // The expected lines stand in the order the events are fired above: paid, impression, click,
    // opened.
    EXPECT_EQ(w.log().Texts(LogLevel::Info), f.lines);
  }
}

TEST_F(AdControlTest, InterstitialFailuresAreLoggedAndOnlyAFailedShowReloads) {
  Started();
  ASSERT_TRUE(FakeAdLayer::Fail(layer.interstitialLoads, "No fill."));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"interstitial ad failed to load an ad with error : No fill."}));
  // Three seconds would be enough for several retries at the app-open format's pace of one a
  // second.
  w.RunSeconds(3);
  EXPECT_EQ(layer.interstitialRequests, 1) << "a failed load waits for the next trigger";

  ads->LoadInterstitialAd();
  std::shared_ptr<FakeAd> ad = layer.FillInterstitial();
  ads->ShowInterstitial();
  w.log().Clear();
  ad->onAdFullScreenContentFailed.Invoke(AdError{"window gone"});
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{"Interstitial ad failed to open full screen content with error : window gone"}));
  EXPECT_TRUE(w.log().Contains("Loading the interstitial ad."));
  // One request from Start, one asked for by hand after the failed load, and one made by the
  // failed show.
  EXPECT_EQ(layer.interstitialRequests, 3);
}

TEST_F(AdControlTest, AppOpenIsShownWithinFourHoursOfItsLoadAndNotAfter) {
  Started();
  std::shared_ptr<FakeAd> first = layer.FillAppOpen("open one");
  EXPECT_TRUE(w.log().Contains("App open ad loaded with response : open one"));

  // One minute short of the four-hour limit, so it may still be shown.
  clock += 3h + 59min;
  ads->CallShowAppAd();
  EXPECT_EQ(first->shows, 1);
  EXPECT_TRUE(w.log().Contains("Showing app open ad."));
  ads->CallShowAppAd();  // the focus flickers while it is on screen
  EXPECT_EQ(first->shows, 1) << "shown once";

  w.log().Clear();
  first->onAdFullScreenContentClosed.Invoke();
  // Here the reload is logged before the close line; the interstitial writes the two the other way
  // round.
  EXPECT_EQ(w.log().Texts(),
            (std::vector<std::string>{"Loading the app open ad.", "App open ad full screen content closed."}));
  std::shared_ptr<FakeAd> second = layer.FillAppOpen("open two");
  ASSERT_NE(second, nullptr);
  // The clock has moved 3 h 59 min since the first load, so a limit still counted from that load
  // would be only a minute away.
  EXPECT_EQ(ads->_expireTime, clock + 4h) << "a new lifetime from its own load";

  // The limit itself counts as expired: four hours after loading, the advertisement is no longer
  // shown.
  clock += 4h;  // exactly at the end of its lifetime
  ads->CallShowAppAd();
  EXPECT_EQ(second->shows, 0);
  EXPECT_EQ(layer.appOpenRequests, 2) << "an expired one is neither shown nor reloaded here";
  EXPECT_FALSE(second->destroyed) << "it stays held";

  // Asked to show directly when it cannot be shown: reloaded, and said so.
  second->canShow = false;
  w.log().Clear();
  // Unlike CallShowAppAd, which leaves an unusable advertisement alone, the direct call requests a
  // new one and logs an error.
  ads->ShowAppOpenAd();
  EXPECT_EQ(w.log().Texts(), (std::vector<std::string>{"Loading the app open ad.", "App open ad is not ready yet."}));
}

// The focus coming back with an app-open advertisement held that the layer
// will not show does nothing: no show, no reload, no line; and a failed
// interstitial load leaves the app-open format alone.
TEST_F(AdControlTest, AHeldAppOpenThatCannotBeShownIsLeftAloneOnFocus) {
  Started();
  std::shared_ptr<FakeAd> held = layer.FillAppOpen("open one");
  held->canShow = false;
  // Cleared after the fill, so the empty log expected below covers just the focus changes and the
  // show call.
  w.log().Clear();
  ads->OnApplicationFocus(false);
  ads->OnApplicationFocus(true);
  ads->CallShowAppAd();
  w.RunSeconds(2);
  EXPECT_EQ(held->shows, 0);
  EXPECT_EQ(layer.appOpenRequests, 1) << "not reloaded";
  EXPECT_TRUE(w.log().Texts().empty()) << ::testing::PrintToString(w.log().Texts());

  ASSERT_TRUE(FakeAdLayer::Fail(layer.interstitialLoads, "no fill"));
  w.RunSeconds(2);
  EXPECT_EQ(layer.appOpenRequests, 1) << "an interstitial failure starts no app-open load";
  EXPECT_EQ(ads->appOpenAd, held);
}

TEST_F(AdControlTest, AppOpenLoadFailuresRetryEverySecondAndEachIsLogged) {
  Started();
  // Each round fails the pending load and runs 0.9 s, too short for a retry, then 0.2 s more,
  // which takes it past the second. Three rounds on top of the first request make four.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_EQ(layer.appOpenRequests, attempt);
    ASSERT_TRUE(FakeAdLayer::Fail(layer.appOpenLoads, "Network error."));
    w.RunSeconds(0.9);
    EXPECT_EQ(layer.appOpenRequests, attempt) << "not before a second has passed";
    w.RunSeconds(0.2);
  }
  EXPECT_EQ(layer.appOpenRequests, 4);
  EXPECT_EQ(w.log().Count("app open ad failed to load an ad with error : Network error."), 3u);
  EXPECT_EQ(layer.interstitialRequests, 1) << "the interstitial does not retry on its own";
  EXPECT_EQ(layer.bannerLoads, 1) << "nor does the banner";

  // A failure to show reloads too.
  std::shared_ptr<FakeAd> ad = layer.FillAppOpen();
  ads->CallShowAppAd();
  w.log().Clear();
  ad->onAdFullScreenContentFailed.Invoke(AdError{"no window"});
  EXPECT_EQ(w.log().Texts(), (std::vector<std::string>{
                                 "Loading the app open ad.",
                                 "App open ad failed to open full screen content with error : no window"}));
}

// Regaining focus normally leads to an app-open advertisement. When the focus was lost to an
// interstitial, that one return must not count, but the next must.
TEST_F(AdControlTest, TheFocusComingBackFromOurOwnAdvertisementShowsNoAppOpen) {
  Started();
  std::shared_ptr<FakeAd> interstitial = layer.FillInterstitial();
  std::shared_ptr<FakeAd> appOpen = layer.FillAppOpen();

  // A phone takes the focus for the interstitial and gives it back as it closes.
  ads->ShowInterstitial();
  w->SendFocus(false);
  // The close event comes while the focus is still away; the next test covers the opposite order.
  interstitial->onAdFullScreenContentClosed.Invoke();
  w->SendFocus(true);
  ads->CallShowAppAd();  // what the stage controller does on regaining focus
  EXPECT_EQ(appOpen->shows, 0) << "two advertisements in a row";

  // The player leaves the game and comes back: that is a real return.
  w->SendFocus(false);
  w->SendFocus(true);
  ads->CallShowAppAd();
  // The suppression is used up by one return, so the same held advertisement is shown now.
  EXPECT_EQ(appOpen->shows, 1);
}

// The same rule with the events swapped: the return has to be recognised while the interstitial
// has not yet reported its close.
TEST_F(AdControlTest, TheFocusReturningBeforeTheCloseEventStillShowsNoAppOpen) {
  Started();
  std::shared_ptr<FakeAd> interstitial = layer.FillInterstitial();
  std::shared_ptr<FakeAd> appOpen = layer.FillAppOpen();
  ads->ShowInterstitial();
  w->SendFocus(false);
  w->SendFocus(true);
  ads->CallShowAppAd();  // the focus event arrives before the close event
  interstitial->onAdFullScreenContentClosed.Invoke();
  // Checked after the close event too, so a late close must not bring up the app-open
  // advertisement either.
  EXPECT_EQ(appOpen->shows, 0);
}

}  // namespace
}  // namespace plumora
