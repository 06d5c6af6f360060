#include "content/DataStorage.h"

#include <algorithm>
#include <cctype>

#include "content/ContentFormats.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "records/ContentLimits.h"
#include "widgets/Warning.h"

namespace plumora {

void DataStorage::OnAwake() {
  // Downloads cut short by an earlier run leave temporary files behind.
  IoServices::Cache().SweepTemporaries();
}

std::string DataStorage::AddressOf(const std::string& relativePath) const { return AddressIn(address, relativePath); }

std::string DataStorage::AddressIn(const std::string& base, const std::string& relativePath) {
  std::string out = base;
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t slash = relativePath.find('/', start);
    std::string segment = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    out += "/" + EncodePathSegment(segment);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

const AssetConfig* DataStorage::Find(const std::string& name) const {
  auto it = configs_.find(name);
  return it == configs_.end() ? nullptr : &it->second;
}

AssetConfig& DataStorage::Register(const std::string& name, const std::string& path) {
  auto it = configs_.find(name);
  if (it != configs_.end()) return it->second;  // an existing entry keeps its path
  AssetConfig config;
  config.name = name;
  config.path = AddressOf(path);
  return configs_.emplace(name, std::move(config)).first->second;
}

// ------------------------------------------------------------------ manifest

void DataStorage::CallManifest(const std::string& name, const std::string& path, std::function<void(bool)> completion,
                               Action failure) {
  Register(name, path);
  StartRoutine(ManifestRoutine(name, std::move(completion), std::move(failure)));
}

Routine DataStorage::ManifestRoutine(std::string name, std::function<void(bool)> completion, Action failure) {
  std::string url = configs_.at(name).path + ".manifest";
  Log::Info(url);
  auto request = TakeAheadManifest(url);
  if (!request) request = IoServices::Http().GetText(url);
  co_await WaitReady([request] { return request->done(); });

  if (!request->ok()) {
    // A plain line (the store's own level for it) that the terminal shows as
    // well: it ends the step, and the player sees only a retry dialog.
    Log::Notice("Failed to download manifest file for " + name + " from URL '" + url + "' :\n\t" + request->error());
    FailureReported();
    if (failure) failure();
    co_return;
  }
  ManifestLines manifest = ReadManifest(request->text());
  if (!manifest.isManifest) {
    // A success status over something else (a portal's login page, a
    // compressed body, a body cut short) is a failed request, not "no hash".
    Log::Error("Failed to download manifest file for " + name + " from URL '" + url + "' :\n\t" +
               "the answer is not a manifest: " + DescribeReply(request->text()));
    FailureReported();
    if (failure) failure();
    co_return;
  }
  auto it = configs_.find(name);
  if (it == configs_.end()) co_return;  // forgotten while the manifest was on its way
  AssetConfig& config = it->second;
  ApplyManifest(config, manifest);

  bool cached = !config.hash.IsZero() && IoServices::Cache().IsCached(name, config.hash);
  // A version downloaded ahead of the sequence was not in the cache when the
  // sequence asked: it is answered as the download it is.
  if (auto ahead = aheadBundles_.find(name);
      cached && ahead != aheadBundles_.end() && ahead->second.request &&
      ahead->second.request->hash() == config.hash && !ahead->second.request->fromCache())
    cached = false;
  Log::Info(cached ? "cache!" : "request download");
  if (completion) completion(cached);
}

void DataStorage::ApplyManifest(AssetConfig& config, const ManifestLines& manifest) {
  const std::string& name = config.name;
  if (manifest.crcText) {
    Log::Info("Bundle " + name + " CRC: " + *manifest.crcText);
    config.crc = manifest.crc;
  }
  config.staleHash = false;
  if (manifest.hashText && manifest.hash) {
    Log::Info("Bundle " + name + " Hash: " + *manifest.hashText);
    config.hash = *manifest.hash;
    config.size = manifest.size.value_or(0);
    return;
  }
  // Keeping the old hash would fail every later download against it; without
  // a usable hash the bundle is loaded unverified and never cached.
  config.hash = Hash128{};
  config.size = 0;
  Log::Error("Bundle " + name +
             (manifest.hashText ? " has an unreadable hash: " + *manifest.hashText : std::string(" has no hash line")) +
             "; it is loaded unverified and not cached");
  if (config.crc != 0) IoServices::Cache().RemoveAll(name);
}

BundleLimits DataStorage::LimitsFor(const std::string& name) { return content_limits::ForBundle(name); }

// ---------------------------------------------------------------------- load

void DataStorage::CallDownload(const std::string& name, BundleAction completion, Action failure) {
  Log::Info("CallDownload");
  if (!configs_.count(name)) return;
  StartRoutine(LoadRoutine(name, std::move(completion), std::move(failure)));
}

Routine DataStorage::LoadRoutine(std::string name, BundleAction completion, Action failure, bool decode) {
  std::string url = configs_.at(name).path;
  ++configs_.at(name).loading;  // until just before the completion or the failure
  auto loadEnds = [this, name] {
    // An entry forgotten and registered again meanwhile never counted this load.
    if (auto it = configs_.find(name); it != configs_.end() && it->second.loading > 0) --it->second.loading;
  };
  if (configs_.at(name).staleHash) {
    // Retrying with the hash that just failed could never succeed.
    std::string manifestUrl = url + ".manifest";
    Log::Info("Bundle " + name + " did not match its hash; reading its manifest again: " + manifestUrl);
    auto again = IoServices::Http().GetText(manifestUrl);
    co_await WaitReady([again] { return again->done(); });
    ManifestLines manifest = ReadManifest(again->text());
    if (!again->ok() || !manifest.isManifest) {
      Log::Error("Failed to download bundle " + name + " from URL" + url + " :\n\t" + "its manifest cannot be read: " +
                 (again->ok() ? "the answer is not a manifest: " + DescribeReply(again->text()) : again->error()));
      loadEnds();
      FailureReported();
      if (failure) failure();
      co_return;
    }
    auto it = configs_.find(name);
    if (it == configs_.end()) co_return;
    ApplyManifest(it->second, manifest);
  }
  Hash128 hash = configs_.at(name).hash;
  std::uint64_t cap = BundleFetch::kMaxBundleBytes;
  if (configs_.at(name).size > 0) cap = std::min(cap, configs_.at(name).size);
  // CRC 0: the hash already proves the bytes; no second check on loading.
  // Loads of a version that is already on its way (the start-up and the house
  // ads both ask for the catalogue and the covers) share its transfer.
  auto request = TakeAheadBundle(name, hash);
  if (request) {
    inFlight_[name] = request;
    // Fetched ahead: answered after the caller's own next lines, as a fresh
    // request is, but still in this frame when it is all there.
    co_await WaitReady([] { return true; });
  } else {
    request = SharedFetch(name, hash, url, {.maxBytes = cap, .decode = decode});
  }
  while (!request->done()) {
    if (auto it = configs_.find(name); it != configs_.end()) it->second.progress = request->progress();
    // Progress once a frame; the end as soon as it comes.
    const std::uint64_t frame = world().time().frameCount;
    World* w = &world();
    co_await WaitReady([request, frame, w] { return request->done() || w->time().frameCount > frame; });
  }

  std::string error = request->error();
  if (auto it = configs_.find(name); it != configs_.end()) it->second.storageFailed = request->storageFailed();
  loadEnds();
  std::shared_ptr<Bundle> bundle;
  // Bytes that do not match the manifest's hash, or run past its size, mean the
  // manifest read earlier no longer describes the bundle.
  const bool sizeFromManifest = cap < BundleFetch::kMaxBundleBytes;
  if (request->hashMismatch() || (request->tooLarge() && sizeFromManifest))
    if (auto it = configs_.find(name); it != configs_.end()) it->second.staleHash = true;
  if (error.empty()) {
    // Opened with the fetch, off the main thread; here when another load of
    // the same transfer took that one, or for an unverifiable version.
    if (auto taken = request->TakeBundle(); taken && taken->IsLoaded()) {
      bundle = std::move(taken);
    } else if (!request->openError().empty()) {
      error = request->openError();
    } else if (auto opened = Bundle::Open(request->path(), name, LimitsFor(name))) {
      bundle = std::move(opened).value();
    } else {
      error = opened.error();
    }
    // A cached version that cannot be read would fail every later load: drop it
    // so that a retry downloads it again.
    if (!bundle && request->cached()) IoServices::Cache().Remove(name, hash);
  }
  if (!bundle) {
    // The address as requested (with its ?h=): the key a cache on the way keeps it under.
    Log::Error("Failed to download bundle " + name + " from URL" + VersionedAddress(url, hash) + " :\n\t" + error);
    FailureReported();
    if (failure) failure();
    co_return;
  }

  auto it = configs_.find(name);
  if (it == configs_.end()) {
    bundle->Unload(true);  // forgotten while loading: nobody will take its records
    co_return;
  }
  it->second.progress = 1;
  Log::Info("Done");
  it->second.isLoaded = true;
  it->second.bundle = bundle;
  if (completion) completion(bundle);
  TidyCache(name, hash);
}

void DataStorage::TidyCache(const std::string& name, const Hash128& keep) {
  // A bundle loaded without a known version was never cached; it cannot tell
  // which cached versions are stale.
  if (keep.IsZero()) return;
  BundleCache& cache = IoServices::Cache();
  auto versions = cache.ListVersions(name);
  Log::Info("cacheListing :" + std::to_string(versions.size()));
  if (versions.size() <= 1) return;
  Log::Info("clear");
  for (const Hash128& v : versions)
    if (!(v == keep)) cache.Remove(name, v);
}

// ----------------------------------------------------------------- fetch ahead

void DataStorage::FetchAhead(const std::vector<std::pair<std::string, std::string>>& bundles,
                             AheadOptions options) {
  // A request not taken yet is kept, even a failed one: its failure is the
  // sequence's to report when it gets there (and a retry then starts afresh).
  if (failureSinceAhead_) {
    ++aheadRound_;
    failureSinceAhead_ = false;
  }
  std::map<std::string, int> listed;
  for (const auto& entry : bundles) ++listed[entry.first];
  for (const auto& [name, path] : bundles) {
    auto known = configs_.find(name);
    std::string url = known != configs_.end() ? known->second.path : AddressOf(path);
    if (!options.manifests) {
      if (!options.downloads || known == configs_.end() || known->second.staleHash) continue;
      FetchBundleAhead(name, url, known->second.hash, known->second.size, options.decode);
      continue;
    }
    std::string manifestUrl = url + ".manifest";
    if (auto kept = aheadManifests_.find(manifestUrl); kept != aheadManifests_.end() && !Outdated(kept->second)) {
      kept->second.takes = std::max(kept->second.takes, listed[name]);
      // Read already: its bundle is asked again if that fetch is outdated.
      const auto& request = kept->second.request;
      if (options.downloads && request->ok())
        if (ManifestLines manifest = ReadManifest(request->text()); manifest.isManifest && manifest.hash)
          FetchBundleAhead(name, url, *manifest.hash, manifest.size.value_or(0), options.decode);
      // Asked for without its download and still on its way: the download follows it.
      if (options.downloads && !request->done()) FetchAfterManifest(request, name, url, options.decode);
      continue;
    }
    auto request = IoServices::Http().GetText(manifestUrl);
    aheadManifests_[manifestUrl] = {request, aheadRound_, listed[name]};
    if (!options.downloads) continue;
    FetchAfterManifest(request, name, url, options.decode);
  }
}

void DataStorage::KeepAheadManifest(const std::string& manifestAddress, std::shared_ptr<HttpRequest> request) {
  if (request) aheadManifests_[manifestAddress] = {std::move(request), aheadRound_, 1};
}

void DataStorage::FetchAfterManifest(const std::shared_ptr<HttpRequest>& request, const std::string& name,
                                     const std::string& url, bool decode) {
  Handle<DataStorage> self(this);
  std::weak_ptr<HttpRequest> weak = request;
  request->OnDone([self, weak, name, url, decode] {
    DataStorage* store = self.get();
    auto done = weak.lock();
    if (!store || !done || !done->ok()) return;
    ManifestLines manifest = ReadManifest(done->text());
    if (manifest.isManifest && manifest.hash)
      store->FetchBundleAhead(name, url, *manifest.hash, manifest.size.value_or(0), decode);
  });
}

void DataStorage::FetchBundleAhead(const std::string& name, const std::string& url, const Hash128& hash,
                                   std::uint64_t size, bool decode) {
  // Only a version the cache can hold and verify; the rest is fetched when asked for.
  if (hash.IsZero()) return;
  auto& slot = aheadBundles_[name];
  if (slot.request && slot.request->hash() == hash && !Outdated(slot)) return;
  std::uint64_t cap = BundleFetch::kMaxBundleBytes;
  if (size > 0) cap = std::min(cap, size);
  slot = {SharedFetch(name, hash, url, {.maxBytes = cap, .decode = decode, .ahead = true}), aheadRound_};
}

std::shared_ptr<BundleRequest> DataStorage::SharedFetch(const std::string& name, const Hash128& hash,
                                                        const std::string& url, FetchOptions options) {
  if (auto it = inFlight_.find(name); it != inFlight_.end())
    if (auto running = it->second.lock(); running && !running->done() && running->hash() == hash && running->url() == url)
      return running;
  options.openWith = LimitsFor(name);
  auto request = IoServices::Fetch().Fetch(name, hash, url, std::move(options));
  inFlight_[name] = request;
  return request;
}

void DataStorage::DropAhead() {
  aheadManifests_.clear();
  aheadBundles_.clear();
}

bool DataStorage::Outdated(const Ahead<HttpRequest>& ahead) const {
  if (!ahead.request || !ahead.request->done() || ahead.asked >= aheadRound_) return false;
  return !ahead.request->ok() || !ReadManifest(ahead.request->text()).isManifest;
}

bool DataStorage::Outdated(const Ahead<BundleRequest>& ahead) const {
  return ahead.request && ahead.request->done() && !ahead.request->ok() && ahead.asked < aheadRound_;
}

std::shared_ptr<HttpRequest> DataStorage::TakeAheadManifest(const std::string& url) {
  auto it = aheadManifests_.find(url);
  if (it == aheadManifests_.end()) return nullptr;
  if (it->second.takes > 1 && !Outdated(it->second)) {
    --it->second.takes;
    return it->second.request;
  }
  Ahead<HttpRequest> ahead = std::move(it->second);
  aheadManifests_.erase(it);
  if (Outdated(ahead)) return nullptr;  // asked afresh
  return ahead.request;
}

std::shared_ptr<BundleRequest> DataStorage::TakeAheadBundle(const std::string& name, const Hash128& hash) {
  auto it = aheadBundles_.find(name);
  if (it == aheadBundles_.end()) return nullptr;
  Ahead<BundleRequest> ahead = std::move(it->second);
  aheadBundles_.erase(it);
  if (!ahead.request || !(ahead.request->hash() == hash)) return nullptr;  // another version was asked for
  if (Outdated(ahead)) return nullptr;  // asked afresh
  return ahead.request;
}

// --------------------------------------------------------------------- cache

bool DataStorage::CallCheckCache(const std::string& name, const std::string& path) {
  AssetConfig& config = Register(name, path);
  auto versions = IoServices::Cache().ListVersions(name);
  if (versions.empty()) return false;
  const Hash128& newest = versions.back();
  if (!IoServices::Cache().IsCached(name, newest)) return false;
  config.hash = newest;
  return true;
}

void DataStorage::ReloadAssetBundle(const std::string& name, BundleAction completion, bool decode) {
  Log::Info("CallReload" + name);
  auto it = configs_.find(name);
  if (it == configs_.end()) return;
  if (it->second.isLoaded) {
    if (completion) completion(it->second.bundle);
    return;
  }
  Log::Info("CallDownload");
  StartRoutine(LoadRoutine(name, std::move(completion), nullptr, decode));
}

void DataStorage::UnloadAssetBundle(const std::string& name, bool destroyRecords) {
  auto it = configs_.find(name);
  if (it == configs_.end() || !it->second.isLoaded) return;
  it->second.isLoaded = false;
  if (it->second.bundle) it->second.bundle->Unload(destroyRecords);
}

void DataStorage::ClearAsset(const std::string& name) {
  auto it = configs_.find(name);
  if (it == configs_.end()) return;
  if (it->second.isLoaded) {
    it->second.isLoaded = false;
    if (it->second.bundle) it->second.bundle->Unload(true);
  }
  configs_.erase(it);
}

// ------------------------------------------------------------------- version

void DataStorage::CallCheckCurrentVersion(std::function<void(int)> completion) {
  StartRoutine(VersionRoutine(std::move(completion)));
}

Routine DataStorage::VersionRoutine(std::function<void(int)> completion) {
  GameControl* game = GameControl::Get();
  std::string stage = game ? game->currentStage : std::string();
  std::string stagelc = ToLower(stage);
  std::string url = AddressOf(stagelc + "/version");
  auto request = IoServices::Http().GetText(url);
  co_await WaitReady([request] { return request->done(); });

  Handle<DataStorage> self(this);
  auto retry = [self, completion] {
    if (DataStorage* s = self.get()) s->CallCheckCurrentVersion(completion);
  };
  if (!request->ok()) {
    Log::Notice("FAILED TO CHECK VERSION FROM URL " + url + "' :\n\t" + request->error());
    if (Warning* dialog = Warning::Get()) dialog->CallRetry("cannot check for update : " + request->error(), retry);
    co_return;
  }
  auto version = ReadVersionFile(request->text());
  if (!version) {
    // No "version:" in the text, or something other than a number left over.
    if (Warning* dialog = Warning::Get()) dialog->CallRetry("cannot check for update", retry);
    co_return;
  }
  if (completion) completion(*version);
  Log::Info("version : " + std::to_string(*version));
}

}  // namespace plumora
