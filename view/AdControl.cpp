/*
 * Keeps one banner, one interstitial and one app-open advertisement loaded through the layer and
 * shows the full-screen ones on request. Start initialises the layer, and its callback begins the
 * three loads. A loaded full-screen advertisement is stored and given listeners; when it closes or
 * fails to open, they request its replacement. ownAdOnScreen_ is shared by both full-screen
 * formats: it is set just before Show and cleared by those listeners. Together with
 * focusLeftForOwnAd_ it keeps the end of one advertisement from starting an app-open one.
 */
#include "view/AdControl.h"

#include "widgets/Warning.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace plumora {

void AdControl::OnAwake() {
  // Climbs to the topmost parent, so that the whole tree holding this component is kept and not
  // just its own object.
  Object* root = &object();
  while (root->parent()) root = root->parent();
  world().DontDestroyOnLoad(root);
}

void AdControl::OnRelease() {
  // Full-screen advertisements are shared with the layer, so dropping our pointers alone need not
  // end them; each is destroyed explicitly.
  if (_bannerView) _bannerView->Destroy();
  if (_interstitialAd) _interstitialAd->Destroy();
  if (appOpenAd) appOpenAd->Destroy();
}

void AdControl::Start() {
  if (!layer) {
    Log::Info("Advertising is off.");
    return;
  }
  // Nothing is requested until the layer reports that it is initialised.
  layer->Initialize(BindTo(this, [](AdControl& c) {
    c.LoadBanner();
    c.LoadInterstitialAd();
    c.LoadAppOpenAd();
  }));
}

// -------------------------------------------------------------------- banner

void AdControl::LoadBanner() {
  if (!layer) return;
  // The view is made on the first load; later calls load into the same view.
  if (!_bannerView) CreateBannerView();
  Log::Info("Loading banner ad.");
  if (_bannerView) _bannerView->LoadAd();
}

void AdControl::CreateBannerView() {
  if (!layer) return;
  Log::Info("Creating banner view");
  if (_bannerView) DestroyAd();
  _bannerView = layer->CreateBannerView(_adUnitIdBanner, AdSize::AnchoredAdaptivePortrait(RectTransform::kReferenceSize.x),
                                        AdPosition::Bottom);
}

void AdControl::DestroyAd() {
  if (!_bannerView) return;
  Log::Info("Destroying banner view.");
  _bannerView->Destroy();
  _bannerView.reset();
}

// -------------------------------------------------------------- interstitial

void AdControl::LoadInterstitialAd() {
  if (!layer) return;
  // The old advertisement goes before the new one is requested, so until the answer arrives
  // ShowInterstitial finds nothing ready.
  if (_interstitialAd) {
    _interstitialAd->Destroy();
    _interstitialAd.reset();
  }
  Log::Info("Loading the interstitial ad.");
  layer->LoadInterstitial(_adUnitIdPre, BindTo(this, [](AdControl& c, std::shared_ptr<FullScreenAd> ad,
                                                        std::optional<AdError> error) {
                            c.InterstitialLoaded(std::move(ad), std::move(error));
                          }));
}

void AdControl::InterstitialLoaded(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
  // An error counts as a failure even when an advertisement comes with it. No new request is
  // started here, unlike in AppOpenLoaded.
  if (!ad || error) {
    Log::Error("interstitial ad failed to load an ad with error : " + (error ? error->message : std::string()));
    return;
  }
  Log::Info("Interstitial ad loaded with response : " + ad->GetResponseInfo());
  _interstitialAd = std::move(ad);
  WatchInterstitial(*_interstitialAd);
}

void AdControl::ShowInterstitial() {
  if (!layer) return;  // advertising is off: nothing was meant to be ready
  if (_interstitialAd && _interstitialAd->CanShowAd()) {
    Log::Info("Showing interstitial ad.");
    // Set before Show, because the closed or failed listener may run inside it. Set afterwards,
    // the flag would overwrite the listener's false and stay true with nothing on screen.
    ownAdOnScreen_ = true;
    // The layer may report the whole show (even its failure) inside Show.
    std::shared_ptr<FullScreenAd> keep = _interstitialAd;
    // Those listeners reset _interstitialAd through LoadInterstitialAd; `keep` holds the object
    // until Show has returned.
    keep->Show();
  } else {
    Log::Error("Interstitial ad is not ready yet.");
  }
}

void AdControl::WatchInterstitial(FullScreenAd& ad) {
  ad.onAdPaid.AddListener(BindTo(this, [](AdControl&, AdValue v) {
    Log::Info("Interstitial ad paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
  }));
  ad.onAdImpressionRecorded.AddListener(
      BindTo(this, [](AdControl&) { Log::Info("Interstitial ad recorded an impression."); }));
  ad.onAdClicked.AddListener(BindTo(this, [](AdControl&) { Log::Info("Interstitial ad was clicked."); }));
  ad.onAdFullScreenContentOpened.AddListener(
      BindTo(this, [](AdControl&) { Log::Info("Interstitial ad full screen content opened."); }));
  ad.onAdFullScreenContentClosed.AddListener(BindTo(this, [](AdControl& c) {
    c.ownAdOnScreen_ = false;
    Log::Info("Interstitial ad full screen content closed.");
    c.LoadInterstitialAd();
  }));
  ad.onAdFullScreenContentFailed.AddListener(BindTo(this, [](AdControl& c, const AdError& e) {
    c.ownAdOnScreen_ = false;
    Log::Error("Interstitial ad failed to open full screen content with error : " + e.message);
    c.LoadInterstitialAd();
  }));
}

// ------------------------------------------------------------------ app open

bool AdControl::IsAdAvailable() const { return appOpenAd && appOpenAd->CanShowAd() && LocalClock::Now() < _expireTime; }

void AdControl::LoadAppOpenAd() {
  if (!layer) return;
  if (appOpenAd) {
    appOpenAd->Destroy();
    appOpenAd.reset();
  }
  Log::Info("Loading the app open ad.");
  layer->LoadAppOpen(_adUnitId_OpenApp, BindTo(this, [](AdControl& c, std::shared_ptr<FullScreenAd> ad,
                                                         std::optional<AdError> error) {
                       c.AppOpenLoaded(std::move(ad), std::move(error));
                     }));
}

void AdControl::AppOpenLoaded(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
  if (!ad || error) {
    Log::Error("app open ad failed to load an ad with error : " + (error ? error->message : std::string()));
    // Each failed load leads to another attempt, with no limit on their number.
    StartRoutine(ReloadAppOpen());
    return;
  }
  Log::Info("App open ad loaded with response : " + ad->GetResponseInfo());
  // Counted from the arrival of the advertisement, not from the request. One that arrives at 10:00
  // is available until just before 14:00, as IsAdAvailable compares with "less than".
  _expireTime = LocalClock::Now() + kAppOpenLifetime;
  appOpenAd = std::move(ad);
  WatchAppOpen(*appOpenAd);
}

Routine AdControl::ReloadAppOpen() {
  // The pause spaces the attempts out. Without it, a layer that reports failure inside LoadAppOpen
  // would send LoadAppOpenAd and AppOpenLoaded calling each other without end.
  co_await WaitSeconds(1);
  LoadAppOpenAd();
}

void AdControl::OnApplicationFocus(bool hasFocus) {
  // Every loss of the focus decides what the next return of it means.
  if (!hasFocus) focusLeftForOwnAd_ = ownAdOnScreen_;
}

void AdControl::ShowInterstitialAfterQuestion() {
  if (!layer) return;
  StartRoutine(WaitForQuestion());
}

Routine AdControl::WaitForQuestion() {
  // The caller may ask its question right after this call, in the same frame.
  co_await NextFrame();
  co_await WaitUntil([] {
    // Looked up anew on each check, since the dialog can change during the wait. No dialog or no
    // panel counts as no open question.
    Warning* dialog = Warning::Get();
    Object* question = dialog ? dialog->ynPanel.get() : nullptr;
    return !question || !question->activeInHierarchy();
  });
  ShowInterstitial();
}

void AdControl::CallShowAppAd() {
  if (!layer) return;
  // A phone reports the end of a full-screen advertisement as the focus coming
  // back; an app-open advertisement then would be a second one in a row.
  bool fromOwnAd = ownAdOnScreen_ || focusLeftForOwnAd_;
  // Two flags are needed because the focus may return before or after the advertisement reports
  // its closing. Before: ownAdOnScreen_ is still true. After: it is already false, but
  // focusLeftForOwnAd_ remembers how the focus was lost. Clearing the latter here makes one loss
  // of focus hold back one call, not later ones too.
  focusLeftForOwnAd_ = false;
  if (fromOwnAd) {
    Log::Info("App open ad not shown: the focus came back from the game's own advertisement.");
    return;
  }
  if (IsAdAvailable()) ShowAppOpenAd();
}

void AdControl::ShowAppOpenAd() {
  if (!layer) return;
  if (appOpenAd && appOpenAd->CanShowAd()) {
    Log::Info("Showing app open ad.");
    // Same order as in ShowInterstitial: flag first, then Show on a local copy, since the
    // listeners reset appOpenAd through LoadAppOpenAd.
    ownAdOnScreen_ = true;
    std::shared_ptr<FullScreenAd> keep = appOpenAd;
    keep->Show();
  } else {
    // A missing or unshowable advertisement is requested again here, which ShowInterstitial does
    // not do.
    LoadAppOpenAd();
    Log::Error("App open ad is not ready yet.");
  }
}

void AdControl::WatchAppOpen(FullScreenAd& ad) {
  ad.onAdPaid.AddListener(BindTo(this, [](AdControl&, AdValue v) {
    Log::Info("App open ad paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
  }));
  ad.onAdImpressionRecorded.AddListener(
      BindTo(this, [](AdControl&) { Log::Info("App open ad recorded an impression."); }));
  ad.onAdClicked.AddListener(BindTo(this, [](AdControl&) { Log::Info("App open ad was clicked."); }));
  ad.onAdFullScreenContentOpened.AddListener(
      BindTo(this, [](AdControl&) { Log::Info("App open ad full screen content opened."); }));
  ad.onAdFullScreenContentClosed.AddListener(BindTo(this, [](AdControl& c) {
    // Cleared in both the closed and the failed listener; if either left it set, CallShowAppAd
    // would go on taking each return of the focus for the end of our own advertisement.
    c.ownAdOnScreen_ = false;
    c.LoadAppOpenAd();
    Log::Info("App open ad full screen content closed.");
  }));
  ad.onAdFullScreenContentFailed.AddListener(BindTo(this, [](AdControl& c, const AdError& e) {
    c.ownAdOnScreen_ = false;
    c.LoadAppOpenAd();
    Log::Error("App open ad failed to open full screen content with error : " + e.message);
  }));
}

}  // namespace plumora
