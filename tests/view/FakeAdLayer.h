#pragma once
// An advertising layer the test drives: it records every request and keeps
// the completions, so the test decides when and how each load ends, and it
// hands out advertisements whose events the test fires.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/AdLayer.h"

namespace plumora::testkit {

class FakeAd : public FullScreenAd {
 public:
  explicit FakeAd(std::string info) : info_(std::move(info)) {}
  bool canShow = true;
  int shows = 0;
  bool destroyed = false;
  // Like a real one, it can be shown once.
  bool CanShowAd() const override { return canShow && !destroyed && shows == 0; }
  void Show() override { ++shows; }
  void Destroy() override { destroyed = true; }
  std::string GetResponseInfo() const override { return info_; }

 private:
  std::string info_;
};

class FakeAdLayer : public AdLayer {
 public:
  struct Banner : BannerView {
    explicit Banner(FakeAdLayer& l) : layer(l) {}
    FakeAdLayer& layer;
    void LoadAd() override { ++layer.bannerLoads; }
    void Destroy() override { ++layer.bannerDestroys; }
  };

  std::function<void()> pendingInit;
  std::deque<FullScreenAdLoaded> interstitialLoads, appOpenLoads;  // waiting for the test
  int interstitialRequests = 0, appOpenRequests = 0;
  int bannersCreated = 0, bannerLoads = 0, bannerDestroys = 0;
  std::vector<std::string> units;  // in request order
  AdSize bannerSize;

  void Initialize(std::function<void()> done) override { pendingInit = std::move(done); }
  std::unique_ptr<BannerView> CreateBannerView(const std::string& unit, AdSize size, AdPosition) override {
    ++bannersCreated;
    units.push_back(unit);
    bannerSize = size;
    return std::make_unique<Banner>(*this);
  }
  void LoadInterstitial(const std::string& unit, FullScreenAdLoaded done) override {
    ++interstitialRequests;
    units.push_back(unit);
    interstitialLoads.push_back(std::move(done));
  }
  void LoadAppOpen(const std::string& unit, FullScreenAdLoaded done) override {
    ++appOpenRequests;
    units.push_back(unit);
    appOpenLoads.push_back(std::move(done));
  }

  void FinishInit() {
    auto done = std::move(pendingInit);
    pendingInit = nullptr;
    if (done) done();
  }
  // Completes the oldest waiting load with an advertisement (or a failure).
  static std::shared_ptr<FakeAd> Fill(std::deque<FullScreenAdLoaded>& loads, const std::string& info) {
    if (loads.empty()) return nullptr;
    auto done = std::move(loads.front());
    loads.pop_front();
    auto ad = std::make_shared<FakeAd>(info);
    done(ad, std::nullopt);
    return ad;
  }
  static bool Fail(std::deque<FullScreenAdLoaded>& loads, const std::string& error) {
    if (loads.empty()) return false;
    auto done = std::move(loads.front());
    loads.pop_front();
    done(nullptr, AdError{error});
    return true;
  }
  std::shared_ptr<FakeAd> FillInterstitial(const std::string& info = "fake interstitial") {
    return Fill(interstitialLoads, info);
  }
  std::shared_ptr<FakeAd> FillAppOpen(const std::string& info = "fake app open") { return Fill(appOpenLoads, info); }
};

}  // namespace plumora::testkit
