/*
 * Runs the start-up update as a chain of callbacks: read the catalogue, list the stage covers that
 * are out of date, check the shared background bundles, then download what is missing and go to
 * the main menu. Each step asks the content store for one bundle and continues in its completion,
 * while a failure opens a retry dialog that re-enters the chain. The lists and the three
 * current... indices are the only record of how far it got, so an index moves only after its
 * bundle succeeded. A single progress routine at a time mirrors the running download on the
 * loading bar.
 */
#include "content/StartControl.h"

#include <cstdio>

#include "records/GameSetting.h"
#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "content/SceneNames.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "widgets/Warning.h"

namespace plumora {
namespace {

const char* kCatalogue = "gamesetting";

DataStorage& Store() { return *DataStorage::Instance; }

// The cover versions and the first-run marker written during start-up reach the
// device before the main menu: a run that is killed later (phones rarely say
// goodbye) must not wipe the bundle cache again at the next start.
void GoToMainMenu() {
  // Saving through the game control also notes a failure for TellSaveProblem; the plain save is
  // the fallback when there is no control.
  if (GameControl::Instance)
    GameControl::Instance->SavePreferences();
  else
    IoServices::Prefs().Save();
  if (SceneControl* flow = SceneControl::Get()) flow->OnLoadScene(kMainMenuScene, nullptr);
}

void Retry(const std::string& text, Action action) {
  if (Warning* dialog = Warning::Get()) dialog->CallRetry(text, std::move(action));
}

}  // namespace

// Turns a 0..1 progress into a percentage with two decimals and no sign: 0.5 gives "50.00" and 1
// gives "100.00".
std::string PercentText(float progress) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(progress) * 100.0);
  return buffer;
}

void StartControl::Start() { CallGameSetting(); }

// ------------------------------------------------------------------ phase 1

void StartControl::CallGameSetting() {
  Log::Notice("Checking for update");
  if (LoadingBar* bar = Bar()) {
    bar->object().SetActive(true);
    bar->ProgressTitle("Checking for update");
  }
  Store().CallManifest(kCatalogue, kCatalogue, BindTo(this, [](StartControl& s, bool c) { s.CheckGameSetting(c); }),
                       Bind(this, &StartControl::RetryCallGameSetting));
  // The catalogue manifest is requested first, and the background manifests then travel alongside
  // it instead of waiting for phase 3.
  FetchBackgroundManifestsAhead();  // read after the catalogue, on their way meanwhile
}

void StartControl::RetryCallGameSetting() { Retry("unable to check for update", Bind(this, &StartControl::CallGameSetting)); }

void StartControl::CheckGameSetting(bool isCache) {
  // The catalogue is loaded whether cached or not, because its stage list is needed in both cases.
  // The load is requested before any progress routine starts, as Watch ends at once for a bundle
  // with no load running.
  Store().CallDownload(kCatalogue, BindTo(this, [](StartControl& s, std::shared_ptr<Bundle> b) { s.LoadedGameSetting(b); }),
                       Bind(this, &StartControl::RetryLoadGameSetting));
  // Only a catalogue version that was not cached gets a progress display, and it also makes the
  // main menu open its note once.
  if (!isCache) {
    RestartProgress(CatalogueProgress());
    if (GameControl* game = GameControl::Get()) game->callNote = true;
  }
}

// Replaces the progress line with the storage notice when the last load failed for lack of usable
// storage; any other failure leaves the bar as it is. The progress routine is stopped first, since
// its next step could write over the notice, and the handle is emptied so that RestartProgress
// does not stop it a second time.
void StartControl::ExplainFailure(const std::string& bundle) {
  if (!DataStorage::Instance || !DataStorage::Instance->StorageFailed(bundle)) return;
  if (coroutine) StopRoutine(coroutine);
  coroutine = {};
  if (LoadingBar* bar = Bar()) bar->ProgressNotice(DataStorage::kStorageProblemText);
}

void StartControl::RetryLoadGameSetting() {
  ExplainFailure(kCatalogue);
  Retry("unable to download GameSetting", Bind(this, &StartControl::DownloadGameSetting));
}

void StartControl::DownloadGameSetting() {
  Store().CallDownload(kCatalogue, BindTo(this, [](StartControl& s, std::shared_ptr<Bundle> b) { s.LoadedGameSetting(b); }),
                       Bind(this, &StartControl::RetryLoadGameSetting));
  RestartProgress(CatalogueProgress());
}

void StartControl::LoadedGameSetting(std::shared_ptr<Bundle> bundle) {
  Log::Notice("Downloaded GameSetting");
  if (LoadingBar* bar = Bar()) bar->ProgressTitle("Downloaded GameSetting");
  // Emptied before the record is read, so a catalogue that cannot be read leaves no stages from an
  // earlier attempt.
  stages.clear();
  auto record = bundle->LoadRecord<GameSetting>(GameSetting::kRecordName);
  if (!record) {
    // Its hash is right, so it would stay cached and give an empty menu at
    // every start: dropped, and answered like a failed download.
    Log::Error("the catalogue has no readable GameSetting record: " + record.error() +
               "; it is dropped from the bundle cache");
    Store().UnloadAssetBundle(kCatalogue, true);
    if (const AssetConfig* config = Store().Find(kCatalogue)) IoServices::Cache().Remove(kCatalogue, config->hash);
    RetryLoadGameSetting();
    return;
  }
  stages = record.value()->gameStages;
  // The records are not destroyed here, unlike on the failure path above, because stages has just
  // been filled from one of them.
  Store().UnloadAssetBundle(kCatalogue, false);
  CheckCover();
}

// ------------------------------------------------------------------ phase 2

void StartControl::CheckCover() {
  // Builds three parallel lists, one entry per cover to fetch: stage name, catalogue version, and
  // whether the player's own cover gives way. With catalogue version 3, a stored 2 lists the cover
  // and lets it replace the player's picture; a stored 3 lists it only if the cache has lost it,
  // and the player's picture stays.
  currentLoadCover = 0;
  std::vector<std::string> names;
  std::vector<std::int32_t> versions;
  std::vector<bool> replacesPlayerCover;
  Preferences& prefs = IoServices::Prefs();
  for (const Stage& stage : stages) {
    std::string stagelc = ToLower(stage.name);
    std::string bundle = SaveKeys::CoverBundle(stagelc);
    Log::Info(bundle);
    bool needed = false;
    // Whether a player-made cover gives way when this cover arrives: only for a
    // new catalogue version. A stored version that cannot be read (a stray
    // value) and a cover the cache lost leave the player's picture alone.
    bool newVersion = false;
    std::string key = SaveKeys::CoverVersion(stagelc);
    if (!prefs.HasKey(key)) {
      Log::Info("Nokey");
      needed = true;
      newVersion = true;
    } else if (!prefs.HoldsInt(key)) {
      // An unknown version: the cover is fetched and the key written anew.
      Log::Info("Haskey");
      Log::Error("the saved cover version of " + stagelc + " is not an integer; the cover is fetched again");
      needed = true;
    } else {
      Log::Info("Haskey");
      std::int32_t stored = prefs.GetInt(key);
      if (stored < stage.version) {
        Log::Info(std::to_string(stored));
        Log::Info(stagelc + "<" + std::to_string(stage.version));
        needed = true;
        newVersion = true;
      } else {
        Log::Info(stage.name + ">=" + std::to_string(stage.version));
        // Reached only when the stored version is current, so the cache is not asked about covers
        // that will be fetched anyway.
        if (!Store().CallCheckCache(bundle, SaveKeys::StageBundlePath(stagelc, bundle))) {
          Log::Info("getCache : False");
          needed = true;
        }
      }
    }
    if (needed) {
      names.push_back(stage.name);
      versions.push_back(stage.version);
      replacesPlayerCover.push_back(newVersion);
    }
  }
  coverAssetList = std::move(names);
  coverVersionList = std::move(versions);
  coverReplacesPlayerCover_ = std::move(replacesPlayerCover);
  Log::Info(std::to_string(coverAssetList.size()));
  CallBGAsset();
}

// ------------------------------------------------------------------ phase 3

// The shared background manifests the check will read, from the one it is at.
void StartControl::FetchBackgroundManifestsAhead() {
  std::vector<std::pair<std::string, std::string>> ahead;
  for (std::size_t i = static_cast<std::size_t>(currentCheckBG); i < allBG.size(); ++i) ahead.emplace_back(allBG[i], allBG[i]);
  // Manifests only: the bundles themselves wait until the player has agreed to the download in
  // CheckBGAsset.
  Store().FetchAhead(ahead, {.downloads = false});
}

void StartControl::CallBGAsset() {
  // Repeated at each step because the first FetchAhead after a reported failure starts a new
  // round, in which the other failed manifests are asked for again too.
  FetchBackgroundManifestsAhead();
  const std::string& name = allBG[currentCheckBG];
  Store().CallManifest(name, name, BindTo(this, [](StartControl& s, bool c) { s.CheckBGAsset(c); }),
                       Bind(this, &StartControl::RetryCallBGAsset));
}

void StartControl::RetryCallBGAsset() {
  // The retry goes back to the catalogue, not just to this manifest. currentCheckBG and
  // bgassetList are kept, so once the covers are listed afresh the background check resumes at the
  // bundle that failed.
  Retry("unable to check for assets update", Bind(this, &StartControl::CallGameSetting));
}

void StartControl::CheckBGAsset(bool isCache) {
  // Only bundles whose current version is not cached are queued. The index moves on after this
  // line, as the name is read through it.
  if (!isCache) bgassetList.push_back(allBG[currentCheckBG]);
  ++currentCheckBG;
  if (currentCheckBG < static_cast<int>(allBG.size())) {
    CallBGAsset();
    return;
  }
  // With nothing to download the player is not asked and goes straight to the menu.
  if (coverAssetList.empty() && bgassetList.empty()) {
    GoToMainMenu();
    return;
  }
  if (Warning* dialog = Warning::Get())
    dialog->CallContinue("Downloading assets is recommended with Wi-Fi.",
                                    Bind(this, &StartControl::CallDownloadAssets));
}

// ------------------------------------------------------------------ phase 4

std::string StartControl::CurrentCoverName() const {
  return SaveKeys::CoverBundle(ToLower(coverAssetList[currentLoadCover]));
}

std::string StartControl::CurrentCoverPath() const {
  return SaveKeys::StageBundlePath(ToLower(coverAssetList[currentLoadCover]), CurrentCoverName());
}

// The hub of the download phase: entered from the continue dialog, after each finished bundle and
// from the retry dialog. It starts one bundle per call, covers before backgrounds, and goes to the
// menu once both indices have reached the end of their lists. A failure moves no index, so a retry
// takes up the same bundle.
void StartControl::CallDownloadAssets() {
  if (LoadingBar* bar = Bar()) bar->ActiveBar(true);
  // Everything still to download, from where the sequence is: the covers from
  // their manifests, the background bundles from the versions read already.
  std::vector<std::pair<std::string, std::string>> covers, backgrounds;
  for (std::size_t i = static_cast<std::size_t>(currentLoadCover); i < coverAssetList.size(); ++i) {
    std::string stagelc = ToLower(coverAssetList[i]);
    std::string bundle = SaveKeys::CoverBundle(stagelc);
    covers.emplace_back(bundle, SaveKeys::StageBundlePath(stagelc, bundle));
  }
  for (std::size_t i = static_cast<std::size_t>(currentLoadbgBG); i < bgassetList.size(); ++i)
    backgrounds.emplace_back(bgassetList[i], bgassetList[i]);
  // Each is checked and let go; the menu reads the covers later.
  Store().FetchAhead(covers, {});
  // Phase 3 has already read these manifests, so the downloads can start at once from the known
  // versions.
  Store().FetchAhead(backgrounds, {.manifests = false});
  if (currentLoadCover < static_cast<int>(coverAssetList.size())) {
    Log::Info("CallDownloadAssets loadCover");
    // The log counts from 1, so the first of three covers is logged as (1/3).
    Log::Notice("Downloading cover assets (" + std::to_string(currentLoadCover + 1) + "/" +
                std::to_string(coverAssetList.size()) + ")");
    Store().CallManifest(CurrentCoverName(), CurrentCoverPath(),
                         BindTo(this, [](StartControl& s, bool c) { s.ManifestCover(c); }),
                         Bind(this, &StartControl::RetryLoadAssets));
  } else if (currentLoadbgBG < static_cast<int>(bgassetList.size())) {
    Log::Info("CallDownloadAssets loadBG");
    Log::Notice("Downloading BG assets (" + std::to_string(currentLoadbgBG + 1) + "/" +
                std::to_string(bgassetList.size()) + ")");
    Store().CallDownload(bgassetList[currentLoadbgBG],
                         BindTo(this, [](StartControl& s, std::shared_ptr<Bundle>) { s.LoadedBGAssets(); }),
                         Bind(this, &StartControl::RetryLoadAssets));
    RestartProgress(BackgroundProgress());
  } else {
    GoToMainMenu();
  }
}

// Whether the cover is cached makes no difference: it must still be opened before
// LoadedCoverAssets may record its version.
void StartControl::ManifestCover(bool /*isCache*/) {
  Store().CallDownload(CurrentCoverName(), BindTo(this, [](StartControl& s, std::shared_ptr<Bundle>) { s.LoadedCoverAssets(); }),
                       Bind(this, &StartControl::RetryLoadAssets));
  RestartProgress(CoverProgress());
}

void StartControl::RetryLoadAssets() {
  // The same order of tests as in CallDownloadAssets, so the bundle examined is the one that was
  // being fetched.
  if (currentLoadCover < static_cast<int>(coverAssetList.size()))
    ExplainFailure(CurrentCoverName());
  else if (currentLoadbgBG < static_cast<int>(bgassetList.size()))
    ExplainFailure(bgassetList[currentLoadbgBG]);
  Retry("unable to download assets", Bind(this, &StartControl::CallDownloadAssets));
}

void StartControl::LoadedCoverAssets() {
  std::string stagelc = ToLower(coverAssetList[currentLoadCover]);
  Preferences& prefs = IoServices::Prefs();
  // The version is written only now that the cover has arrived; a run that ends during the
  // download finds the old value and fetches the cover again.
  prefs.SetInt(SaveKeys::CoverVersion(stagelc), coverVersionList[currentLoadCover]);
  std::string playerCover = SaveKeys::PlayerCover(stagelc);
  const auto at = static_cast<std::size_t>(currentLoadCover);
  // An index beyond the flag list counts as a new version, so the player's cover gives way.
  const bool givesWay = at >= coverReplacesPlayerCover_.size() || coverReplacesPlayerCover_[at];
  if (givesWay && prefs.HasKey(playerCover)) prefs.DeleteKey(playerCover);
  // Unloading must precede the increment, because CurrentCoverName reads the entry at
  // currentLoadCover.
  Store().UnloadAssetBundle(CurrentCoverName(), true);
  ++currentLoadCover;
  CallDownloadAssets();
}

void StartControl::LoadedBGAssets() {
  Store().UnloadAssetBundle(bgassetList[currentLoadbgBG], true);
  ++currentLoadbgBG;
  CallDownloadAssets();
}

// ---------------------------------------------------------- progress routines

void StartControl::RestartProgress(Routine routine) {
  // The old watch is stopped first, or two routines would write different titles and values to the
  // same bar.
  if (coroutine) StopRoutine(coroutine);
  coroutine = StartRoutine(std::move(routine));
}

Routine StartControl::CatalogueProgress() {
  if (LoadingBar* bar = Bar()) bar->ActiveBar(true);
  co_await Watch(kCatalogue, [](float p) { return "Download GameSetting " + PercentText(p) + "%"; }, false);
}

Routine StartControl::CoverProgress() {
  Log::Info("UpdateCoverProgress()");
  if (LoadingBar* bar = Bar()) {
    bar->UpdateProgress(0);
    bar->ActiveBar(true);
  }
  // The counter is written as it stands when each title is made.
  Handle<StartControl> self(this);
  // The title function holds a handle, not a bare pointer, so it can run after the control is gone
  // and then leaves the counter out. The counter shows finished covers: the title reads (0/3)
  // while the first of three loads.
  co_await Watch(CurrentCoverName(), [self](float p) {
    StartControl* s = self.get();
    std::string c = s ? "(" + std::to_string(s->currentLoadCover) + "/" + std::to_string(s->coverAssetList.size()) + ")" : "";
    return "Download cover assets " + c + PercentText(p) + "%";
  }, true);
}

Routine StartControl::BackgroundProgress() {
  Log::Info("UpdateBGProgress()");
  if (LoadingBar* bar = Bar()) {
    bar->UpdateProgress(0);
    bar->ActiveBar(true);
  }
  Handle<StartControl> self(this);
  co_await Watch(bgassetList[currentLoadbgBG], [self](float p) {
    StartControl* s = self.get();
    std::string c = s ? "(" + std::to_string(s->currentLoadbgBG) + "/" + std::to_string(s->bgassetList.size()) + ")" : "";
    return "Download BG Assets " + c + PercentText(p) + "%";
  }, false);
}

// Copies the store's progress to the bar once per frame until the bundle has no load running or is
// no longer registered. The name is taken by value because the routine outlives the call that made
// it.
Routine StartControl::Watch(std::string bundle, std::function<std::string(float)> title, bool logProgress) {
  while (true) {
    DataStorage* store = DataStorage::Get();
    const AssetConfig* config = store ? store->Find(bundle) : nullptr;
    // Not isLoaded: a completion may unload the bundle in the step it arrives,
    // and the watch would go on writing its percentage over what the
    // completion showed.
    if (!config || config->loading == 0) break;
    float p = config->progress;
    if (LoadingBar* bar = Bar()) {
      bar->ProgressTitle(title(p));
      bar->UpdateProgress(p);
    }
    if (logProgress) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(p));
      Log::Info(text);
    }
    co_await NextFrame();
  }
  // The bar is filled however the loop ended, since the last value read may lie below 1.
  if (LoadingBar* bar = Bar()) bar->UpdateProgress(1);
  co_await NextFrame();
}

}  // namespace plumora
