/*
 * Serves advertisements from the game's own cards, with one card source and one screen behind
 * every format. A banner asks the source for a card each time LoadAd runs, while a full-screen
 * advertisement is created only after its card has arrived and keeps that card for its single
 * showing. The source may answer late, so a banner's callback holds only a weak reference to the
 * banner's state.
 */
#include "engine/services/HouseAdLayer.h"

namespace plumora {
namespace {

// alive_ turns false in Destroy and stays so, which makes a second Destroy or a later LoadAd do
// nothing.
class HouseBanner : public BannerView {
 public:
  HouseBanner(HouseAdSource& source, HouseAdScreen& screen)
      : source_(source), screen_(screen), alive_(std::make_shared<bool>(true)) {}
  ~HouseBanner() override { Destroy(); }

  void LoadAd() override {
    if (!*alive_) return;
    // The callback gets a weak reference instead of `this`: a card arriving after the banner is
    // gone finds a null or false flag and is dropped.
    std::weak_ptr<bool> alive = alive_;
    HouseAdScreen* screen = &screen_;
    // A banner that finds no card keeps showing the one it has.
    source_.LoadCard([alive, screen](std::optional<HouseAdCard> card, std::string) {
      auto a = alive.lock();
      if (a && *a && card) screen->ShowBanner(*card);
    });
  }
  void Destroy() override {
    if (!*alive_) return;
    *alive_ = false;
    screen_.RemoveBanner();
  }

 private:
  HouseAdSource& source_;
  HouseAdScreen& screen_;
  std::shared_ptr<bool> alive_;
};

// Must be owned by a shared_ptr, as LoadFullScreen makes it; otherwise weak_from_this is empty and
// clicks and closing would go unreported.
class HouseFullScreenAd : public FullScreenAd, public std::enable_shared_from_this<HouseFullScreenAd> {
 public:
  HouseFullScreenAd(HouseAdScreen& screen, HouseAdCard card, std::string info)
      : screen_(screen), card_(std::move(card)), info_(std::move(info)) {}

  bool CanShowAd() const override { return !shown_ && !destroyed_; }
  std::string GetResponseInfo() const override { return info_; }
  void Destroy() override { destroyed_ = true; }

  void Show() override {
    if (!CanShowAd()) {
      onAdFullScreenContentFailed.Invoke(AdError{destroyed_ ? "the advertisement was destroyed"
                                                            : "the advertisement was already shown"});
      return;
    }
    std::weak_ptr<HouseFullScreenAd> self = weak_from_this();
    auto clicked = [self] {
      if (auto ad = self.lock(); ad && !ad->destroyed_) ad->onAdClicked.Invoke();
    };
    auto closed = [self] {
      if (auto ad = self.lock(); ad && !ad->destroyed_) ad->onAdFullScreenContentClosed.Invoke();
    };
    if (!screen_.ShowFullScreen(card_, clicked, closed)) {
      onAdFullScreenContentFailed.Invoke(AdError{"another advertisement is on screen"});
      return;
    }
    // Set only after the screen accepted the card, so a refused Show leaves CanShowAd true and can
    // be tried again.
    shown_ = true;
    onAdFullScreenContentOpened.Invoke();
    // A handler may call Destroy, so the flag is read again before each further event.
    if (destroyed_) return;
    onAdImpressionRecorded.Invoke();
    if (destroyed_) return;
    onAdPaid.Invoke(AdValue{0, HouseAdLayer::kCurrency});
  }

 private:
  HouseAdScreen& screen_;
  HouseAdCard card_;
  std::string info_;
  bool shown_ = false;
  bool destroyed_ = false;
};

}  // namespace

void HouseAdLayer::Initialize(std::function<void()> done) { source_.WhenReady(std::move(done)); }

std::unique_ptr<BannerView> HouseAdLayer::CreateBannerView(const std::string&, AdSize, AdPosition) {
  return std::make_unique<HouseBanner>(source_, screen_);
}

void HouseAdLayer::LoadInterstitial(const std::string& adUnitId, FullScreenAdLoaded done) {
  LoadFullScreen("interstitial", adUnitId, std::move(done));
}

void HouseAdLayer::LoadAppOpen(const std::string& adUnitId, FullScreenAdLoaded done) {
  LoadFullScreen("app open", adUnitId, std::move(done));
}

void HouseAdLayer::LoadFullScreen(std::string format, std::string adUnitId, FullScreenAdLoaded done) {
  HouseAdScreen* screen = &screen_;
  source_.LoadCard([screen, format, adUnitId, done](std::optional<HouseAdCard> card, std::string error) {
    if (!card) {
      done(nullptr, AdError{"no house " + format + " advertisement: " + error});
      return;
    }
    // Built before the next line moves the card away, since it reads card->stage.
    std::string info = "house " + format + " advertisement for " + card->stage + " (unit " + adUnitId + ")";
    done(std::make_shared<HouseFullScreenAd>(*screen, std::move(*card), std::move(info)), std::nullopt);
  });
}

}  // namespace plumora
