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
// Asked to, a fetch also opens the bundle (archive and index) off the main
// thread, so the caller gets it ready to read, and for a caller about to read
// every record, starts its pictures decoding on the worker pool. The cache
// hit's hash check runs off the main thread too.
//
// A download asks for `url` + "?h=" + the hash: a bundle keeps its address when
// its content changes, and static servers ignore the query while caches in
// front of them (CDNs) key on it, so a new version is never answered with a
// cached copy of an old one.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <optional>

#include "engine/core/MainQueue.h"
#include "engine/io/Bundle.h"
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
  // Fetched with limits to open it with, once ok(): the open bundle, for the
  // first caller to take it (a
  // bundle has one owner that may unload it; a later caller opens its own from
  // path()). Null when it was not opened; then openError() says why when it
  // cannot be (the error Bundle::Open gives and logs), and is empty when the
  // fetch was not asked to open it or the version cannot be verified.
  std::shared_ptr<Bundle> TakeBundle() { return std::move(bundle_); }
  const std::string& openError() const { return openError_; }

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
  std::shared_ptr<Bundle> bundle_;
  std::string openError_;
  std::filesystem::path uncachedFile_;  // removed with the request
  std::function<void()> onDone_;
};

// `url` with the version query that a download requests ("?h=<32 hex digits>",
// "&h=" when `url` has a query already); `url` itself for the all-zero hash.
std::string VersionedAddress(const std::string& url, const Hash128& hash);

struct FetchOptions {
  // A download stops as soon as it passes this (the bundle size limit, or the
  // size a manifest gave). BundleFetch::kMaxBundleBytes.
  std::uint64_t maxBytes = 1ull << 30;
  // A verified version is also opened with these limits (BundleRequest::TakeBundle).
  std::optional<BundleLimits> openWith;
  // ...and its pictures start decoding at the open (Bundle::DecodeAhead), for
  // a caller about to read its records; otherwise they decode when the first
  // record is read.
  bool decode = false;
  // Fetched ahead of need: a cache hit answers at the first drain after the
  // worker pool has checked it. Otherwise it answers at the next drain, which
  // finishes the check itself when no worker has begun it, so that a frame
  // sees the answer as soon as if the check had run on the main thread.
  bool ahead = false;
};

class BundleFetch {
 public:
  // All three must outlive this object; `cache` must also outlive every
  // transfer of `http` (destroy the client first).
  BundleFetch(HttpClient& http, BundleCache& cache, MainQueue& queue);
  // Waits for the cache checks of fetches ahead still on the worker pool.
  ~BundleFetch();
  BundleFetch(const BundleFetch&) = delete;
  BundleFetch& operator=(const BundleFetch&) = delete;

  // \threadsafety main thread.
  std::shared_ptr<BundleRequest> Fetch(std::string name, const Hash128& hash, std::string url,
                                       FetchOptions options = {});

  static constexpr std::uint64_t kMaxBundleBytes = 1ull << 30;  // BundleLimits::maxArchiveBytes

 private:
  void Download(const std::shared_ptr<BundleRequest>& request, FetchOptions options);
  void CheckStarted();
  void CheckEnded();

  HttpClient& http_;
  BundleCache& cache_;
  MainQueue& queue_;
  // Work handed back to the main thread checks this is still here.
  std::shared_ptr<BundleFetch*> self_ = std::make_shared<BundleFetch*>(this);
  // Cache checks of fetches ahead, which post their answer from the worker pool.
  std::mutex checksMutex_;
  std::condition_variable checksEnded_;
  int checks_ = 0;
};

}  // namespace plumora
