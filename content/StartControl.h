#pragma once
// The start scene's controller: before anything else, makes sure the catalogue,
// every stage's cover and the three shared background bundles are on the
// device in their current versions, with progress on the loading bar, one
// continue dialog before any download and a retry dialog on every failure;
// then switches to "MainMenu".
//
// \threadsafety main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "records/Stage.h"
#include "engine/core/Object.h"
#include "widgets/LoadingBar.h"

namespace plumora {

class Bundle;

class StartControl : public Component {
 public:
  Handle<LoadingBar> loadingBar;  // set in the scene
  RoutineHandle coroutine;        // the progress routine running now
  std::vector<Stage> stages;
  std::vector<std::string> coverAssetList;  // stage names as written in the catalogue
  std::vector<std::int32_t> coverVersionList;
  int currentLoadCover = 0;
  std::vector<std::string> allBG{"bgasset", "propasset", "effectasset"};
  int currentCheckBG = 0;
  std::vector<std::string> bgassetList;
  int currentLoadbgBG = 0;

  void Start() override;

  // Phase 1: the catalogue.
  void CallGameSetting();
  void RetryCallGameSetting();
  void CheckGameSetting(bool isCache);
  void RetryLoadGameSetting();
  void DownloadGameSetting();
  void LoadedGameSetting(std::shared_ptr<Bundle> bundle);
  // Phase 2: which covers are missing (no network).
  void CheckCover();
  // Phase 3: the shared background bundles' manifests.
  void CallBGAsset();
  void FetchBackgroundManifestsAhead();
  void RetryCallBGAsset();
  void CheckBGAsset(bool isCache);
  // Phase 4: downloads.
  void CallDownloadAssets();
  void ManifestCover(bool isCache);
  void RetryLoadAssets();
  void LoadedCoverAssets();
  void LoadedBGAssets();

 private:
  void RestartProgress(Routine routine);
  Routine CatalogueProgress();
  Routine CoverProgress();
  Routine BackgroundProgress();
  // Shared loop of the three progress routines.
  Routine Watch(std::string bundle, std::function<std::string(float)> title, bool logProgress);
  std::string CurrentCoverName() const;
  std::string CurrentCoverPath() const;
  LoadingBar* Bar() const { return loadingBar.get(); }
  // Parallel to coverAssetList: the catalogue's version of that cover is new
  // (the stored one was missing or lower), so a player-made cover gives way.
  std::vector<bool> coverReplacesPlayerCover_;
  // After a failed load of `bundle`: when the device storage was the cause,
  // stops the progress line and says so on it (the dialog keeps its text).
  void ExplainFailure(const std::string& bundle);
};

// p x 100 with exactly two decimals, as the loading bar shows it ("42.50").
std::string PercentText(float progress);

}  // namespace plumora
