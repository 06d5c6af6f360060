#pragma once
// The advertising layer of the desktop build: house advertisements, cards
// that show other stages of the game. Where the cards come from (a content
// source that may fail, like a network fill) and how they are drawn (a screen
// that puts a card full screen or into the banner area) are the game's side;
// the layer only runs the formats' life cycles and fires their events. A
// house advertisement earns nothing: its paid event reports 0.
//
// Ownership: the layer keeps references to its source and screen, which must
// outlive it and every advertisement it made. Advertisements outliving the
// layer's source are not supported.
// \threadsafety main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/Sprite.h"
#include "engine/services/AdLayer.h"

namespace plumora {

// One house advertisement: a stage's cover and title picture.
struct HouseAdCard {
  std::string stage;
  SpriteRef cover;
  SpriteRef title;
};

// Either a card or the reason there is none.
using HouseAdCardLoaded = std::function<void(std::optional<HouseAdCard> card, std::string error)>;

class HouseAdSource {
 public:
  virtual ~HouseAdSource() = default;
  // `ready` runs once cards can be asked for (at once when they already can).
  virtual void WhenReady(std::function<void()> ready) = 0;
  virtual void LoadCard(HouseAdCardLoaded done) = 0;
};

class HouseAdScreen {
 public:
  virtual ~HouseAdScreen() = default;
  // Puts the card over everything; `clicked` runs when the player presses the
  // card, `closed` when the player closes it. \returns false when it cannot be
  // shown (another card is on screen).
  virtual bool ShowFullScreen(const HouseAdCard& card, Action clicked, Action closed) = 0;
  // Shows the card in the banner area, replacing the one shown.
  virtual void ShowBanner(const HouseAdCard& card) = 0;
  virtual void RemoveBanner() = 0;
};

class HouseAdLayer : public AdLayer {
 public:
  HouseAdLayer(HouseAdSource& source, HouseAdScreen& screen) : source_(source), screen_(screen) {}

  void Initialize(std::function<void()> done) override;
  std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
  void LoadInterstitial(const std::string& adUnitId, FullScreenAdLoaded done) override;
  void LoadAppOpen(const std::string& adUnitId, FullScreenAdLoaded done) override;

  // The currency code of the paid events.
  static constexpr const char* kCurrency = "USD";

 private:
  void LoadFullScreen(std::string format, std::string adUnitId, FullScreenAdLoaded done);

  HouseAdSource& source_;
  HouseAdScreen& screen_;
};

}  // namespace plumora
