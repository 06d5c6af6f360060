#pragma once
// The house advertisements' game side: cards for the catalogue's stages and
// their drawing. A card is another stage than the one being played (each in
// turn), its cover and title picture loaded through the content store (a
// fresh manifest from the content server first, so a card fails when the
// network does, as a real advertisement's fill would). Full-screen cards and the banner strip
// are drawn on the "Ads" canvas, which survives scene switches and lies above
// every scene and below the transition cover.
//
// Made in the start scene on the object that carries the content store.
// Ownership: owns the HouseAdLayer that AdControl uses; the layer dies with it.
// \threadsafety main thread only.

#include <memory>
#include <string>
#include <vector>

#include "records/Stage.h"
#include "engine/core/Object.h"
#include "engine/services/HouseAdLayer.h"

namespace plumora {

class HouseAds : public Component, public HouseAdSource, public HouseAdScreen {
 public:
  HouseAds();
  ~HouseAds() override;

  // The canvas the cards are drawn on; set in the scene.
  Handle<Object> canvas;

  AdLayer& layer() { return *layer_; }

  // --- HouseAdSource ---
  // Ready once the catalogue is known to the content store.
  void WhenReady(std::function<void()> ready) override;
  void LoadCard(HouseAdCardLoaded done) override;

  // --- HouseAdScreen ---
  bool ShowFullScreen(const HouseAdCard& card, Action clicked, Action closed) override;
  void ShowBanner(const HouseAdCard& card) override;
  void RemoveBanner() override;

  // The canvas's sort order: above the scenes, below the transition cover.
  static constexpr int kSortOrder = 900;

 private:
  Routine WaitReady(std::function<void()> ready);
  void LoadStages(std::function<void(bool)> done);
  void LoadCardOf(const std::string& stagelc, HouseAdCardLoaded done);

  std::unique_ptr<HouseAdLayer> layer_;
  std::vector<Stage> stages_;  // the catalogue, read once
  std::size_t next_ = 0;       // the next card, counted over the other stages
  Handle<Object> banner_;
  Handle<Object> fullScreen_;
};

}  // namespace plumora
