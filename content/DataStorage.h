#pragma once
// The content store: the one place that talks to the content server. It keeps
// one AssetConfig per bundle name for the whole run (`m_configs`), fetches and
// reads manifests, loads bundles from the bundle cache or the server, reports
// download progress, tidies older cached versions, and fetches a stage's
// version file. Every request runs in a routine on the store and reports
// through the actions it was given, on the main thread.
//
// Lives on an object that survives scene switches (made in the start scene).
// \threadsafety main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentFormats.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/io/Bundle.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/Hash.h"

namespace plumora {

// The store's record of one bundle. Created by the store, never by callers.
struct AssetConfig {
  std::string name;       // the key in m_configs, and the bundle cache's name for it
  std::string path;       // base address + "/" + bundle path (percent-encoded per segment)
  std::uint32_t crc = 0;  // from the manifest; 0 until a CRC line was read
  Hash128 hash;           // the version to load; all zero until known
  bool isLoaded = false;
  std::shared_ptr<Bundle> bundle;  // the last loaded bundle; not usable once unloaded
  float progress = 0;              // 0..1 of the current or last load
  int loading = 0;                 // loads of this bundle running now
  // The last load failed because the device storage cannot hold the bundle
  // (cache folder full or read-only), not because of the network.
  bool storageFailed = false;
  std::uint64_t size = 0;          // bundle size from the manifest's "Size:" line; 0 when not given
  // The last download did not match `hash`: the next load reads the manifest
  // again first (the server may have been corrected since).
  bool staleHash = false;

  // Whether `bundle` refers to a usable bundle.
  bool HasBundle() const { return bundle && bundle->IsLoaded(); }
};

class DataStorage : public SceneSingleton<DataStorage> {
 public:
  using BundleAction = std::function<void(std::shared_ptr<Bundle>)>;

  // The content server's base address (the folder whose last segment is
  // "plumora-4"), without a trailing "/". Set by the scene.
  std::string address;

  // One entry per bundle name registered in this run. Other parts read it.
  const std::map<std::string, AssetConfig>& m_configs = configs_;

  void OnAwake() override;

  // Fetches the current stage's version file; the completion receives the version.
  // Failures open a retry dialog that runs the check again.
  void CallCheckCurrentVersion(std::function<void(int)> completion);
  // Registers the bundle when its name is new, fetches its manifest, updates
  // crc and hash; the completion receives whether that version is cached.
  void CallManifest(const std::string& name, const std::string& path, std::function<void(bool)> completion,
                    Action failure);
  // Loads a registered bundle in version `hash`. An unregistered name does nothing.
  void CallDownload(const std::string& name, BundleAction completion, Action failure);
  // Whether the newest cached version is in the cache; registers the bundle and,
  // when true, takes that version as its hash.
  bool CallCheckCache(const std::string& name, const std::string& path);
  // Runs the completion at once with a loaded bundle, or loads it first. With
  // `decode` the completion reads every picture: they start decoding on the
  // workers as the bundle opens, before the answer, not when it asks.
  void ReloadAssetBundle(const std::string& name, BundleAction completion, bool decode = false);
  void UnloadAssetBundle(const std::string& name, bool destroyRecords);
  // The bundles a sequence is about to ask for, in its order, as (name, path)
  // pairs like CallManifest's (see AheadOptions for how far ahead).
  // CallManifest and CallDownload take what is on its way, so every log line,
  // progress value and failure still comes when the sequence reaches that
  // bundle, in the same form. A failed fetch is kept and only reported then;
  // asking again after that starts afresh. The first FetchAhead after a
  // reported failure (the retry that re-enters the sequence) begins a new
  // round: every fetch ahead of an earlier round that failed, or fails later,
  // is asked again (now, or when the sequence reaches it) instead of being
  // reported, so one retry recovers the whole sequence once the server (or
  // the storage) is back, not one retry per bundle fetched ahead.
  struct AheadOptions {
    // Their manifests are requested now, several at once.
    bool manifests = true;
    // Each bundle's download (or cache check) starts as soon as its version is
    // known: from that manifest, or at once when its manifest was read already.
    bool downloads = true;
    // The sequence reads every record of each: pictures decode from the open.
    bool decode = false;
  };
  void FetchAhead(const std::vector<std::pair<std::string, std::string>>& bundles, AheadOptions options);
  // Lets go of what was fetched ahead and not taken, for a sequence that ends
  // early: transfers still running end (unless a load shares them) and opened
  // bundles close with their pictures. The cache keeps what arrived whole.
  void DropAhead();

  // Unloads (destroying records) and forgets a bundle; the cache is untouched.
  void ClearAsset(const std::string& name);

  // The address of a resource below the base address, each segment of
  // `relativePath` percent-encoded.
  std::string AddressOf(const std::string& relativePath) const;
  static std::string AddressIn(const std::string& base, const std::string& relativePath);
  // A manifest asked for before the store existed (the program asks for the
  // catalogue's while its window opens): kept as read ahead, for the sequence
  // to take when it asks for `manifestAddress`, with its failure reported then.
  void KeepAheadManifest(const std::string& manifestAddress, std::shared_ptr<HttpRequest> request);
  // The entry of a registered bundle, or null.
  const AssetConfig* Find(const std::string& name) const;
  // The last load of `name` failed because the device storage cannot hold it.
  bool StorageFailed(const std::string& name) const {
    const AssetConfig* config = Find(name);
    return config && config->storageFailed;
  }
  // What the loading screens say then, in place of their progress line.
  static constexpr const char* kStorageProblemText =
      "Not enough free space on the device, or its storage cannot be written";

 private:
  AssetConfig& Register(const std::string& name, const std::string& path);
  Routine ManifestRoutine(std::string name, std::function<void(bool)> completion, Action failure);
  Routine LoadRoutine(std::string name, BundleAction completion, Action failure, bool decode = false);
  Routine VersionRoutine(std::function<void(int)> completion);
  void TidyCache(const std::string& name, const Hash128& keep);
  // The bundle's download starts when its manifest fetched ahead arrives.
  void FetchAfterManifest(const std::shared_ptr<HttpRequest>& request, const std::string& name,
                          const std::string& url, bool decode);
  void FetchBundleAhead(const std::string& name, const std::string& url, const Hash128& hash, std::uint64_t size,
                        bool decode);
  // The transfer of this version already on its way (ahead or for another
  // load), or a new one with `options` (opened with the bundle's limits);
  // either way the one every load of it now shares.
  std::shared_ptr<BundleRequest> SharedFetch(const std::string& name, const Hash128& hash, const std::string& url,
                                             FetchOptions options);
  std::shared_ptr<HttpRequest> TakeAheadManifest(const std::string& url);
  std::shared_ptr<BundleRequest> TakeAheadBundle(const std::string& name, const Hash128& hash);
  // A request's failure goes to the caller's failure action (a retry dialog).
  void FailureReported() { failureSinceAhead_ = true; }
  // Takes crc, hash and size from a manifest's lines, logging what it read.
  void ApplyManifest(AssetConfig& config, const ManifestLines& manifest);

 public:
  // Bounds for one bundle by its use (records/ContentLimits.h, which the
  // packer applies too).
  static BundleLimits LimitsFor(const std::string& name);

 private:

  std::map<std::string, AssetConfig> configs_;
  // The last transfer started per bundle name; held by the load routines that
  // wait for it, so it ends (cancelled) when the last of them is stopped.
  std::map<std::string, std::weak_ptr<BundleRequest>> inFlight_;
  // Fetched ahead of their sequence (FetchAhead), until taken, each with the
  // round it was asked in: one of an earlier round that failed is asked again.
  template <class Request>
  struct Ahead {
    std::shared_ptr<Request> request;
    int asked = 0;
    // How many times the sequence will ask for it: a bundle listed twice (two
    // categories sharing one) reads the manifest fetched ahead both times.
    int takes = 1;
  };
  // Failed, and asked for in an earlier round.
  bool Outdated(const Ahead<HttpRequest>& ahead) const;
  bool Outdated(const Ahead<BundleRequest>& ahead) const;
  std::map<std::string, Ahead<HttpRequest>> aheadManifests_;    // by address
  std::map<std::string, Ahead<BundleRequest>> aheadBundles_;    // by bundle name
  int aheadRound_ = 0;
  bool failureSinceAhead_ = false;
};

}  // namespace plumora
