#pragma once
// The game's three advertisement formats over the advertising layer: a banner
// at the bottom of every screen, an interstitial after a stage is built and
// after a picture is saved, and an app-open advertisement when the player
// comes back to a stage. At most one advertisement of each format is held;
// a shown or failed full-screen advertisement is replaced at once; a loaded
// app-open advertisement is shown only within 4 hours; every step and event
// is logged. No failure of the layer changes play.
//
// Made in the start scene on an object that survives scene switches.
// Ownership: the layer belongs to the program (or the test) and must outlive
// this component; the advertisements are shared with the layer.
// \threadsafety main thread only (the layer's contract delivers there).

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/SceneSingleton.h"
#include "engine/services/AdLayer.h"

namespace plumora {

class AdControl : public SceneSingleton<AdControl> {
 public:
  static inline AdControl*& instance = Instance;

  // The advertising layer; set in the scene. Null: advertising is off, and no
  // advertisement of any format is loaded or shown.
  AdLayer* layer = nullptr;

  std::string _adUnitIdBanner;
  std::unique_ptr<BannerView> _bannerView;
  std::string _adUnitIdPre;
  std::shared_ptr<FullScreenAd> _interstitialAd;
  std::string _adUnitId_OpenApp;
  LocalClock::TimePoint _expireTime{};  // on the device's local clock (LocalClock)
  std::shared_ptr<FullScreenAd> appOpenAd;

  // How long a loaded app-open advertisement may be shown.
  static constexpr std::chrono::hours kAppOpenLifetime{4};

  // An app-open advertisement is loaded, can be shown and has not expired.
  bool IsAdAvailable() const;
  // One of the game's own full-screen advertisements is on screen.
  bool FullScreenShowing() const { return ownAdOnScreen_; }

  void OnAwake() override;  // survives scene switches
  void Start() override;    // initialises the layer, then loads all three formats
  void OnApplicationFocus(bool hasFocus) override;
  void OnRelease() override;

  void LoadBanner();
  void CreateBannerView();
  void DestroyAd();
  void LoadInterstitialAd();
  void ShowInterstitial();
  // ShowInterstitial once no question is open: a question asked in the same
  // frame (a revisit's reset question) is answered first, never covered.
  void ShowInterstitialAfterQuestion();
  void LoadAppOpenAd();
  // Shows the app-open advertisement when it is available, unless the focus
  // came back from one of the game's own full-screen advertisements.
  void CallShowAppAd();
  void ShowAppOpenAd();

 private:
  void InterstitialLoaded(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error);
  void AppOpenLoaded(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error);
  void WatchInterstitial(FullScreenAd& ad);
  void WatchAppOpen(FullScreenAd& ad);
  Routine ReloadAppOpen();
  Routine WaitForQuestion();

  bool ownAdOnScreen_ = false;
  // The focus was lost while one of our own advertisements was on screen, so
  // the next return of the focus is the end of that advertisement.
  bool focusLeftForOwnAd_ = false;
};

}  // namespace plumora
