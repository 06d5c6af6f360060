#pragma once
// The stage download screen of the play scene. It shows the stage's title,
// uncovers the screen, reads the stage's content version from the server and
// makes sure the stage settings bundle and every bundle the stage needs are
// in the bundle cache in their current versions: at once when nothing is
// missing, otherwise after the player presses the download button, with
// progress on the loading bar and a retry dialog on every failure. Then it
// hands the bundle list to the stage controller (StageControl::Instance),
// which closes the screen with End once the stage is built.
//
// Ownership: a component on the stage controller's object; every reference is
// weak and set in the scene. Its routines (the progress routine) end with it.
// \threadsafety main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/io/AssetRef.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "records/StageSetting.h"
#include "widgets/LoadingBar.h"

namespace plumora {

class Bundle;

class UpdateStage : public Component {
 public:
  Handle<UiImage> title;          // the stage's title picture
  Handle<Object> enterPanel;      // covers the play area while the stage is prepared
  Handle<LoadingBar> loadingBar;  // readable by other parts
  Handle<Object> downloadPanel;   // hidden until something must be downloaded
  Handle<Text> checkText;         // shown while checking
  Handle<Button> downloadButton;
  Handle<Text> buttonText;        // "Update" when an older complete version was on the device
  // Set in the scene: the stage controller's AddAssetsList (every bundle the
  // stage needs, once the stage settings are read) and its GetReady (once they
  // are all in the cache).
  std::function<void(std::vector<std::string>)> addAssetsList;
  Action getReady;
  RoutineHandle coroutine;        // the progress routine running now
  std::string stage;              // stagelc
  std::int32_t targetVersion = 0;
  bool settingCache = false;
  std::vector<std::string> allAssetsList;
  int currentCheck = 0;
  std::vector<std::string> assetList;

  void Start() override;
  // Leaving the stage before its download ends lets go of what it fetched ahead.
  void OnDestroy() override;
  // Removes the screen: destroys enterPanel and this component.
  void End();

  // The steps, in the order a first visit runs them.
  void AddTitle(std::shared_ptr<Bundle> bundle);
  void CheckedVersion(int version);
  void CallSettingCache();
  void CallStageSettingManifest();
  void RetryCallStageSettingManifest();
  void CheckStageSetting(bool isCache);
  void DownloadStageSetting();
  // When the device storage was the cause, the check line says so.
  void RetryLoadStageSetting();
  void LoadedStageSetting(std::shared_ptr<Bundle> bundle);
  void PresetAssets(AssetRef<StageSetting> setting);
  void ShowDownload();
  void ActiveLoad();
  void CallManifests();
  void RetryManifests();
  void LoadedManifests(bool isCache);
  void CallDownloadAssets();
  // When the device storage was the cause, the progress line stops and the
  // loading bar says so (the dialog keeps its text).
  void RetryLoadAssets();
  void LoadedAssets(std::shared_ptr<Bundle> bundle);

 private:
  void Finish();
  void HandOver();
  Routine UpdatProgress();
  std::string SettingBundle() const;
  std::string CurrentName() const;
  std::string Counter() const;

  bool restAsked_ = false;  // the bundles after the current one are on their way
};

}  // namespace plumora
