#include "engine/io/BundleFetch.h"

#include <atomic>
#include <system_error>

#include "engine/core/Log.h"

namespace plumora {
namespace {
constexpr std::string_view kHashMismatch = "hash mismatch: ";
}  // namespace

BundleRequest::~BundleRequest() {
  if (http_) http_->Cancel();
  if (!uncachedFile_.empty()) {
    std::error_code ec;
    std::filesystem::remove(uncachedFile_, ec);
  }
}

float BundleRequest::progress() const {
  if (fromCache_) return 1.0f;
  return http_ ? http_->progress() : 0.0f;
}

void BundleRequest::OnDone(std::function<void()> action) {
  if (done_) {
    if (action) action();
    return;
  }
  onDone_ = std::move(action);
}

void BundleRequest::Cancel() {
  if (http_ && !done_) http_->Cancel();
}

void BundleRequest::Complete(std::string error) {
  error_ = std::move(error);
  if (!error_.empty()) path_.clear();
  done_ = true;
  auto action = std::move(onDone_);
  onDone_ = nullptr;
  if (action) action();
}

std::string VersionedAddress(const std::string& url, const Hash128& hash) {
  if (hash.IsZero()) return url;
  return url + (url.find('?') == std::string::npos ? "?h=" : "&h=") + hash.ToHex();
}

BundleFetch::BundleFetch(HttpClient& http, BundleCache& cache, MainQueue& queue)
    : http_(http), cache_(cache), queue_(queue) {}

std::shared_ptr<BundleRequest> BundleFetch::Fetch(std::string name, const Hash128& hash, std::string url,
                                                  std::uint64_t maxBytes) {
  std::shared_ptr<BundleRequest> request(new BundleRequest());
  request->name_ = std::move(name);
  request->hash_ = hash;
  request->url_ = std::move(url);
  std::weak_ptr<BundleRequest> weak = request;

  // The cache holds re-derivable data that a damaged disk may have changed:
  // a cached version whose bytes no longer hash to its name is a miss, and is
  // removed so the download below replaces it.
  if (cache_.IsCached(request->name_, hash) && HashFile(cache_.PathOf(request->name_, hash)) != hash) {
    Log::Error("Bundle cache: the cached " + request->name_ + " " + hash.ToHex() +
               " is damaged (its bytes do not match its hash); downloading it again");
    cache_.Remove(request->name_, hash);
  }
  if (cache_.IsCached(request->name_, hash)) {
    request->fromCache_ = true;
    request->cached_ = true;
    request->path_ = cache_.PathOf(request->name_, hash);
    // Answered like a download, at a drain, so callers have one path to follow.
    queue_.Post([weak] {
      if (auto r = weak.lock()) r->Complete({});
    });
    return request;
  }

  std::string folderError;
  auto temp = cache_.TemporaryPath(request->name_, &folderError);
  if (!folderError.empty()) {
    // Without its folder the download could only fail on its first byte, with
    // a reason ("no such file") that hides this one.
    request->storageFailed_ = true;
    queue_.Post([weak, folderError] {
      if (auto r = weak.lock()) r->Complete(folderError);
    });
    return request;
  }
  auto commitFailed = std::make_shared<std::atomic<bool>>(false);
  HttpClient::FileCommit commit;
  if (hash.IsZero()) {
    request->path_ = temp;
    request->uncachedFile_ = temp;
  } else {
    request->cached_ = true;
    request->path_ = cache_.PathOf(request->name_, hash);
    commit = [cache = &cache_, name = request->name_, hash, commitFailed](
                 const std::filesystem::path& file, const Hash128& got, std::uint64_t) -> std::string {
      if (got != hash) return std::string(kHashMismatch) + "expected " + hash.ToHex() + ", got " + got.ToHex();
      std::string error = cache->Commit(name, hash, file);
      if (!error.empty()) commitFailed->store(true);
      return error;
    };
  }
  request->http_ = http_.GetFile(VersionedAddress(request->url_, hash), temp, std::move(commit), maxBytes);
  request->http_->OnDone([weak, commitFailed] {
    auto r = weak.lock();
    if (!r) return;
    const std::string& reason = r->http_->error();
    r->storageFailed_ = !reason.empty() && (r->http_->storageFailed() || commitFailed->load());
    r->hashMismatch_ = reason.rfind(kHashMismatch, 0) == 0;
    r->tooLarge_ = reason.rfind("answer larger than ", 0) == 0;
    r->Complete(reason.empty() ? std::string() : r->url_ + ": " + reason);
  });
  return request;
}

}  // namespace plumora
