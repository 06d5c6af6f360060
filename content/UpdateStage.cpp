/*
 * Takes one stage from its cover picture to a full set of cached bundles, as a chain of callbacks:
 * a step asks the content store for something and names the step that takes the answer, often with
 * another that offers a retry. The stored stage version picks the route, reading the settings from
 * the cache or fetching them again. The settings yield the list of bundles to get, and
 * currentCheck walks that list through manifest, download and unload. The stage version is saved
 * only once nothing is left to get, just before the hand-over.
 */
#include "content/UpdateStage.h"

#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "content/StartControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "records/StageNames.h"
#include "records/StageRecords.h"
#include "widgets/Warning.h"

namespace plumora {
namespace {

// The content store is made in the start scene, before any stage is played.
DataStorage& Store() { return *DataStorage::Instance; }

void Retry(const std::string& text, Action action) {
  if (Warning* dialog = Warning::Get()) dialog->CallRetry(text, std::move(action));
}

}  // namespace

std::string UpdateStage::SettingBundle() const { return stage_names::StageSettingBundle(stage); }

std::string UpdateStage::CurrentName() const {
  return currentCheck < static_cast<int>(assetList.size()) ? assetList[static_cast<std::size_t>(currentCheck)]
                                                            : std::string();
}

std::string UpdateStage::Counter() const {
  return "Download Stage Assets (" + std::to_string(currentCheck) + "/" + std::to_string(assetList.size()) + ")";
}

void UpdateStage::Start() {
  stage = ToLower(GameControl::CurrentStage());
  Log::Info(stage);
  Store().ReloadAssetBundle(SaveKeys::CoverBundle(stage),
                            BindTo(this, [](UpdateStage& s, std::shared_ptr<Bundle> b) { s.AddTitle(b); }));
}

// This step has to work without a store, so it tests Get instead of going through Store().
void UpdateStage::OnDestroy() {
  if (DataStorage* store = DataStorage::Get()) store->DropAhead();
}

void UpdateStage::End() {
  if (Object* panel = enterPanel.get()) world().Destroy(panel);
  world().Destroy(this);
}

void UpdateStage::AddTitle(std::shared_ptr<Bundle> bundle) {
  Log::Info("AddTitle");
  if (auto sprite = bundle->LoadSprite("Title")) {
    if (UiImage* image = title.get()) image->sprite = sprite.value();
  }
  // The sprite is taken out before the bundle is let go. From here on the steps run with or
  // without a title, so a cover lacking one does not hold up the stage.
  Store().UnloadAssetBundle(SaveKeys::CoverBundle(stage), false);
  if (SceneControl* flow = SceneControl::Get()) flow->CallEndLoadScene();
  Store().CallCheckCurrentVersion(BindTo(this, [](UpdateStage& s, int version) { s.CheckedVersion(version); }));
}

// A stored version at or above the server's takes the cache route, for example 4 stored and 4 on
// the server. With 3 stored the button says "Update" and the settings are fetched again; with
// nothing stored they are fetched too, but the label is left alone.
void UpdateStage::CheckedVersion(int version) {
  targetVersion = version;
  Preferences& prefs = IoServices::Prefs();
  std::string key = SaveKeys::StageVersion(stage);
  if (prefs.HasKey(key)) {
    if (prefs.GetInt(key) >= targetVersion) {
      CallSettingCache();
      return;
    }
    if (Text* label = buttonText.get()) label->text = "Update";
  }
  CallStageSettingManifest();
}

// settingCache also steers PresetAssets: it becomes true only on this route, and only when the
// settings bundle is in the cache. On a miss the stage goes on like an outdated one.
void UpdateStage::CallSettingCache() {
  settingCache = Store().CallCheckCache(SettingBundle(), SaveKeys::StageBundlePath(stage, SettingBundle()));
  if (!settingCache) {
    CallStageSettingManifest();
    return;
  }
  Store().ReloadAssetBundle(SettingBundle(),
                            BindTo(this, [](UpdateStage& s, std::shared_ptr<Bundle> b) { s.LoadedStageSetting(b); }));
}

void UpdateStage::CallStageSettingManifest() {
  Store().CallManifest(SettingBundle(), SaveKeys::StageBundlePath(stage, SettingBundle()),
                       BindTo(this, [](UpdateStage& s, bool cached) { s.CheckStageSetting(cached); }),
                       Bind(this, &UpdateStage::RetryCallStageSettingManifest));
}

void UpdateStage::RetryCallStageSettingManifest() {
  Retry("unable to check for update", Bind(this, &UpdateStage::CallStageSettingManifest));
}

// The flag makes no difference here: cached or not, the settings have to be opened, and the
// callback of CallDownload delivers the bundle to read.
void UpdateStage::CheckStageSetting(bool /*isCache*/) { DownloadStageSetting(); }

void UpdateStage::DownloadStageSetting() {
  Store().CallDownload(SettingBundle(),
                       BindTo(this, [](UpdateStage& s, std::shared_ptr<Bundle> b) { s.LoadedStageSetting(b); }),
                       Bind(this, &UpdateStage::RetryLoadStageSetting));
}

void UpdateStage::RetryLoadStageSetting() {
  // The loading bar is not shown yet: the check line says it.
  if (Store().StorageFailed(SettingBundle()))
    if (Text* label = checkText.get()) label->text = DataStorage::kStorageProblemText;
  Retry("unable to download StageSetting", Bind(this, &UpdateStage::DownloadStageSetting));
}

void UpdateStage::LoadedStageSetting(std::shared_ptr<Bundle> bundle) {
  Log::Info("LoadedStageSetting");
  if (LoadingBar* bar = loadingBar.get()) bar->ProgressTitle("Downloaded StageSetting");
  // The cache route and the download route meet here. The record is read before the bundle is
  // unloaded.
  auto record = bundle->LoadRecord<StageSetting>(stage_records::kStageRecord);
  Store().UnloadAssetBundle(SettingBundle(), false);
  if (!record) {
    Log::Error("the stage settings hold no readable Stage record: " + record.error());
    return;
  }
  PresetAssets(record.value());
}

void UpdateStage::PresetAssets(AssetRef<StageSetting> setting) {
  Log::Info("PresetAssets");
  std::vector<std::string> needed;
  auto visit = [&](const std::string& name, const std::string& logText) {
    allAssetsList.push_back(name);
    // With settingCache true, only bundles missing from the cache are listed as needed. With it
    // false the cache is not asked and every bundle is listed; LoadedManifests later passes over
    // those reported as cached.
    if (!settingCache || !Store().CallCheckCache(name, SaveKeys::StageBundlePath(stage, name))) {
      Log::Info(logText);
      needed.push_back(name);
    }
  };
  for (const CharacterSetting& character : setting->characters)
    for (const CategorySetting& category : character.categories)
      for (const MenuSetting& entry : category.customItems)
        visit(stage_names::CategoryBundle(stage, entry.title), entry.title);
  for (const auto& slot : stage_names::kBGSlots)
    if ((*setting).*slot.flag) visit(slot.StageBundle(stage), std::string(slot.StageFolder()));

  assetList = std::move(needed);
  // The full list goes out before either path can reach getReady, so the receiver has the bundle
  // names by then.
  if (addAssetsList) addAssetsList(allAssetsList);
  if (!assetList.empty()) {
    ShowDownload();
    return;
  }
  IoServices::Prefs().SetInt(SaveKeys::StageVersion(stage), targetVersion);
  HandOver();
}

void UpdateStage::ShowDownload() {
  // The manifests (a few lines each) are read while the offer waits for the
  // player, so that the press starts every bundle's download at once.
  std::vector<std::pair<std::string, std::string>> manifests;
  for (const std::string& name : assetList) manifests.emplace_back(name, SaveKeys::StageBundlePath(stage, name));
  Store().FetchAhead(manifests, {.downloads = false});
  if (Text* label = checkText.get()) label->object().SetActive(false);
  if (Object* panel = downloadPanel.get()) panel->SetActive(true);
  if (Button* button = downloadButton.get()) {
    button->onClick.AddListener(Bind(this, &UpdateStage::ActiveLoad));
    button->onClick.AddListener(Bind(this, &UpdateStage::CallManifests));
  }
}

void UpdateStage::ActiveLoad() {
  if (LoadingBar* bar = loadingBar.get()) {
    bar->object().SetActive(true);
    bar->ActiveBar(true);
  }
  if (Button* button = downloadButton.get()) button->object().SetActive(false);
}

void UpdateStage::CallManifests() {
  std::string name = CurrentName();
  Log::Info("CallManifests " + name);
  if (LoadingBar* bar = loadingBar.get()) {
    bar->ProgressTitle(Counter());
    bar->UpdateProgress(0);
  }
  // The rest of the list is on its way meanwhile, several bundles at a time:
  // asked for once, and again after a failure (a retry starts afresh).
  if (!restAsked_) {
    // Starts at currentCheck, so bundles already dealt with are not asked for again: after a
    // failure at index 2 of five, the list holds entries 2, 3 and 4.
    std::vector<std::pair<std::string, std::string>> ahead;
    for (std::size_t i = static_cast<std::size_t>(currentCheck); i < assetList.size(); ++i)
      ahead.emplace_back(assetList[i], SaveKeys::StageBundlePath(stage, assetList[i]));
    // Downloaded only: the stage build opens and decodes every bundle at once
    // on every core when it starts, so no picture is decoded twice.
    Store().FetchAhead(ahead, {});
    restAsked_ = true;
  }
  Store().CallManifest(name, SaveKeys::StageBundlePath(stage, name),
                       BindTo(this, [](UpdateStage& s, bool cached) { s.LoadedManifests(cached); }),
                       Bind(this, &UpdateStage::RetryManifests));
}

void UpdateStage::RetryManifests() {
  restAsked_ = false;
  Retry("unable to check assets", Bind(this, &UpdateStage::CallManifests));
}

void UpdateStage::LoadedManifests(bool isCache) {
  Log::Info("LoadedManifests " + CurrentName());
  if (!isCache) {
    CallDownloadAssets();
    return;
  }
  ++currentCheck;
  if (currentCheck < static_cast<int>(assetList.size()))
    CallManifests();
  else
    Finish();
}

void UpdateStage::CallDownloadAssets() {
  Log::Info("CallDownloadAssets");
  Store().CallDownload(CurrentName(), BindTo(this, [](UpdateStage& s, std::shared_ptr<Bundle> b) { s.LoadedAssets(b); }),
                       Bind(this, &UpdateStage::RetryLoadAssets));
  // Two progress routines would write to the same bar, so the previous one is stopped first. The
  // download is requested before the new one starts, because that routine ends as soon as it finds
  // loading at 0.
  if (coroutine) StopRoutine(coroutine);
  coroutine = StartRoutine(UpdatProgress());
}

void UpdateStage::RetryLoadAssets() {
  // The retry goes to CallDownloadAssets, which does not look at this flag; it takes effect at the
  // next CallManifests, for the bundles after this one.
  restAsked_ = false;
  if (Store().StorageFailed(CurrentName())) {
    // The progress line would go on over the explanation.
    if (coroutine) StopRoutine(coroutine);
    coroutine = {};
    if (LoadingBar* bar = loadingBar.get()) bar->ProgressNotice(DataStorage::kStorageProblemText);
  }
  Retry("unable to download assets", Bind(this, &UpdateStage::CallDownloadAssets));
}

void UpdateStage::LoadedAssets(std::shared_ptr<Bundle> /*bundle*/) {
  // The name comes from currentCheck, so the unload has to precede the increment; the other way
  // round it would name the next bundle.
  Store().UnloadAssetBundle(CurrentName(), true);
  ++currentCheck;
  if (currentCheck < static_cast<int>(assetList.size()))
    CallManifests();
  else
    Finish();
}

void UpdateStage::Finish() {
  // The last download's progress routine would go on writing its counter
  // over the closing line.
  if (coroutine) StopRoutine(coroutine);
  coroutine = {};
  if (LoadingBar* bar = loadingBar.get()) {
    bar->ProgressTitle("Download complete");
    bar->UpdateProgress(1);
  }
  // A visit broken off earlier leaves the stored number as it was, so an outdated stage still
  // counts as outdated next time.
  IoServices::Prefs().SetInt(SaveKeys::StageVersion(stage), targetVersion);
  HandOver();
}

void UpdateStage::HandOver() {
  if (getReady) getReady();
}

Routine UpdateStage::UpdatProgress() {
  // A copy, because currentCheck can move on while this routine waits; it keeps watching the
  // bundle it was started for.
  std::string watched = CurrentName();
  Log::Info("UpdateProgress()" + watched);
  if (LoadingBar* bar = loadingBar.get()) {
    bar->UpdateProgress(0);
    bar->ActiveBar(true);
  }
  while (true) {
    // The store and its entry are looked up afresh on every frame, so no pointer is kept across
    // the wait.
    DataStorage* store = DataStorage::Get();
    const AssetConfig* config = store ? store->Find(watched) : nullptr;
    // Not isLoaded: the completion unloads the bundle in the step it arrives.
    if (!config || config->loading == 0) break;
    float p = config->progress;
    if (LoadingBar* bar = loadingBar.get()) {
      // At p = 0.425 on the second of five bundles the line reads "Download Stage Assets
      // (1/5)42.50%".
      bar->ProgressTitle(Counter() + PercentText(p) + "%");
      bar->UpdateProgress(p);
    }
    co_await NextFrame();
  }
  if (LoadingBar* bar = loadingBar.get()) bar->UpdateProgress(1);
  co_await NextFrame();
}

}  // namespace plumora
