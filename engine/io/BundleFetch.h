#pragma once
// "Give me bundle `name` in version `hash` from `url`": answered from the bundle
// cache when that version is there and its bytes still hash to it (no request
// at all; a damaged copy is removed and counts as a miss), otherwise
// downloaded into the cache. The answer is a file path for the bundle reader.
//
// A download is verified against `hash` on the worker thread before it enters
// the cache; a mismatch fails the load and caches nothing. The all-zero hash
// (a manifest without a hash line) cannot be verified: such a bundle is
// downloaded into a temporary file that is used for this load only and removed
// with the request.
//
// A download asks for `url` + "?h=" + the hash: a bundle keeps its address when
// its content changes, and static servers ignore the query while caches in
// front of them (CDNs) key on it, so a new version is never answered with a
// cached copy of an old one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/MainQueue.h"
#include "engine/io/BundleCache.h"
#include "engine/io/Hash.h"
#include "engine/io/HttpClient.h"

namespace plumora {

// One fetch, shared with the caller. \threadsafety main thread, except
// progress() (any thread).
class BundleRequest {
 public:
  // Cancels a running download; removes the temporary file of an uncached one.
  ~BundleRequest();
  BundleRequest(const BundleRequest&) = delete;
  BundleRequest& operator=(const BundleRequest&) = delete;

  const std::string& name() const { return name_; }
  const Hash128& hash() const { return hash_; }
  const std::string& url() const { return url_; }

  // Flips to true only while the MainQueue is drained, also for a cache hit.
  bool done() const { return done_; }
  bool ok() const { return done_ && error_.empty(); }
  // 0..1 while downloading; 1 once done successfully.
  float progress() const;
  // Empty on success; otherwise the address and the reason
  // ("http://host/b: HTTP/1.1 404 Not Found", "...: hash mismatch: ...").
  const std::string& error() const { return error_; }
  // The bundle could not be stored: the cache folder cannot be made or
  // written (device storage full or read-only). error() says how.
  bool storageFailed() const { return storageFailed_; }
  // The bundle file, once ok(). For a cached version it stays valid until the
  // version is removed from the cache; an uncached one lives with this request.
  const std::filesystem::path& path() const { return path_; }
  // Served from the cache without a request.
  bool fromCache() const { return fromCache_; }
  // The file is a cached version (false for the all-zero hash).
  bool cached() const { return cached_; }
  // The download arrived whole but its bytes do not hash to hash(): the version
  // asked for is stale, and only a fresh manifest can tell the right one.
  bool hashMismatch() const { return hashMismatch_; }
  // The download was stopped for passing the size it was allowed.
  bool tooLarge() const { return tooLarge_; }

  // Runs once on the main thread when the request becomes done (at once if it
  // already is). Replaces an earlier action.
  void OnDone(std::function<void()> action);
  void Cancel();

 private:
  friend class BundleFetch;
  BundleRequest() = default;
  void Complete(std::string error);

  std::string name_;
  Hash128 hash_;
  std::string url_;
  std::shared_ptr<HttpRequest> http_;
  bool done_ = false;
  std::string error_;
  bool storageFailed_ = false;
  std::filesystem::path path_;
  bool fromCache_ = false;
  bool cached_ = false;
  bool hashMismatch_ = false;
  bool tooLarge_ = false;
  std::filesystem::path uncachedFile_;  // removed with the request
  std::function<void()> onDone_;
};

// `url` with the version query that a download requests ("?h=<32 hex digits>",
// "&h=" when `url` has a query already); `url` itself for the all-zero hash.
std::string VersionedAddress(const std::string& url, const Hash128& hash);

class BundleFetch {
 public:
  // All three must outlive this object; `cache` must also outlive every
  // transfer of `http` (destroy the client first).
  BundleFetch(HttpClient& http, BundleCache& cache, MainQueue& queue);

  // \threadsafety main thread.
  // A download stops as soon as it passes `maxBytes` (the bundle size limit,
  // or the size a manifest gave).
  std::shared_ptr<BundleRequest> Fetch(std::string name, const Hash128& hash, std::string url,
                                       std::uint64_t maxBytes = kMaxBundleBytes);

  static constexpr std::uint64_t kMaxBundleBytes = 1ull << 30;  // BundleLimits::maxArchiveBytes

 private:
  HttpClient& http_;
  BundleCache& cache_;
  MainQueue& queue_;
};

}  // namespace plumora
