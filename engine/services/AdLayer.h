#pragma once
// The advertising layer: what the game asks of an advertising SDK. Three
// formats: a banner view anchored to the screen, and two full-screen formats
// (interstitial, app-open) that are loaded, shown once and destroyed.
//
// A phone build puts the vendor's SDK behind this interface; the desktop build
// serves house advertisements (HouseAdLayer). Tests put a fake in place.
//
// Contract for implementers: every completion and every event is delivered on
// the main thread (an SDK that reports on its own threads posts them to the
// world's main queue first). A completion may run inside the call that asked
// for it. The layer keeps an advertisement alive while it fires one of its
// events (a listener may drop its own reference). Requests carry nothing:
// every load is a new, empty request.
//
// Ownership: the layer belongs to whoever made it and must outlive the
// AdControl that uses it. Loaded advertisements are shared: the layer may keep
// a reference while one is on screen.
// \threadsafety main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"

namespace plumora {

struct AdError {
  std::string message;
};

// What a shown advertisement earned, exactly as the layer reports it.
struct AdValue {
  std::int64_t value = 0;
  std::string currencyCode;
};

// A banner's size in canvas units.
struct AdSize {
  float width = 0;
  float height = 0;
  // The anchored adaptive banner for portrait orientation at the given width.
  static AdSize AnchoredAdaptivePortrait(float fullWidth) { return {fullWidth, 150}; }
};

enum class AdPosition { Bottom };

class BannerView {
 public:
  virtual ~BannerView() = default;
  // Loads a new request into the view (the shown banner is replaced once it arrives).
  virtual void LoadAd() = 0;
  // Removes the view from the screen; nothing happens after this.
  virtual void Destroy() = 0;
};

// An interstitial or app-open advertisement that has loaded.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  virtual bool CanShowAd() const = 0;
  virtual void Show() = 0;
  // Frees it; it can no longer be shown. Events stop.
  virtual void Destroy() = 0;
  // The layer's description of the response that filled the request.
  virtual std::string GetResponseInfo() const = 0;

  EventOf<AdValue> onAdPaid;
  Event onAdImpressionRecorded;
  Event onAdClicked;
  Event onAdFullScreenContentOpened;
  Event onAdFullScreenContentClosed;
  EventOf<const AdError&> onAdFullScreenContentFailed;
};

// Exactly one of the two is set.
using FullScreenAdLoaded = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

class AdLayer {
 public:
  virtual ~AdLayer() = default;
  // Starts the layer; `done` runs once it can take requests.
  virtual void Initialize(std::function<void()> done) = 0;
  virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual void LoadInterstitial(const std::string& adUnitId, FullScreenAdLoaded done) = 0;
  virtual void LoadAppOpen(const std::string& adUnitId, FullScreenAdLoaded done) = 0;
};

}  // namespace plumora
