#include "engine/io/BundleFetch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/WorkerPool.h"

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


namespace {

// What the worker side of a fetch found, for the main thread.
struct Opened {
  std::shared_ptr<Bundle> bundle;
  std::string error;
};

// Opens a verified version; `decode` starts its pictures decoding on the pool.
Opened OpenVerified(const std::filesystem::path& path, const std::string& name, const BundleLimits& limits,
                    bool decode) {
  auto opened = Bundle::Open(path, name, limits);
  if (!opened) return {nullptr, opened.error()};
  auto bundle = std::move(opened).value();
  if (decode) bundle->DecodeAhead();
  return {std::move(bundle), {}};
}

// A cached version's check (hash, then the open when asked), started on the
// worker pool and finished by whichever side gets to it first: the drain that
// answers the request runs it itself when no worker has started it yet, and
// otherwise waits for the worker, so the answer comes at the same drain as if
// it had all been done on the main thread, never later.
struct CacheCheck {
  std::filesystem::path path;
  std::string name;
  Hash128 hash;
  std::optional<BundleLimits> openWith;
  bool decode = false;

  std::atomic<int> state{0};  // 0 queued, 1 running, 2 done
  std::mutex mutex;
  std::condition_variable finished;
  bool intact = false;
  Opened opened;

  void RunUnlessStarted() {
    int queued = 0;
    if (!state.compare_exchange_strong(queued, 1)) return;
    bool same = HashFile(path) == hash;
    Opened result;
    if (same && openWith) result = OpenVerified(path, name, *openWith, decode);
    std::lock_guard lock(mutex);
    intact = same;
    opened = std::move(result);
    state = 2;
    finished.notify_all();
  }
  void Finish() {
    RunUnlessStarted();
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return state.load() == 2; });
  }
};

}  // namespace

static_assert(FetchOptions{}.maxBytes == BundleFetch::kMaxBundleBytes);

BundleFetch::~BundleFetch() {
  std::unique_lock lock(checksMutex_);
  checksEnded_.wait(lock, [this] { return checks_ == 0; });
}

void BundleFetch::CheckStarted() {
  std::lock_guard lock(checksMutex_);
  ++checks_;
}

void BundleFetch::CheckEnded() {
  std::lock_guard lock(checksMutex_);
  if (--checks_ == 0) checksEnded_.notify_all();
}

std::shared_ptr<BundleRequest> BundleFetch::Fetch(std::string name, const Hash128& hash, std::string url,
                                                  FetchOptions options) {
  std::shared_ptr<BundleRequest> request(new BundleRequest());
  request->name_ = std::move(name);
  request->hash_ = hash;
  request->url_ = std::move(url);
  if (!cache_.IsCached(request->name_, hash)) {
    Download(request, std::move(options));
    return request;
  }

  // The cache holds re-derivable data that a damaged disk may have changed: a
  // cached version whose bytes no longer hash to its name is a miss, and is
  // removed so that a download replaces it.
  request->fromCache_ = true;
  request->cached_ = true;
  request->path_ = cache_.PathOf(request->name_, hash);
  auto check = std::make_shared<CacheCheck>();
  check->path = request->path_;
  check->name = request->name_;
  check->hash = hash;
  check->openWith = options.openWith;
  check->decode = options.decode;
  std::weak_ptr<BundleRequest> weak = request;
  std::weak_ptr<BundleFetch*> fetch = self_;
  // Answered like a download, at a drain, so callers have one path to follow.
  auto answer = [this, weak, fetch, check, options] {
    auto r = weak.lock();
    if (!r || !fetch.lock()) return;
    check->Finish();
    if (check->intact) {
      r->bundle_ = std::move(check->opened.bundle);
      r->openError_ = std::move(check->opened.error);
      r->Complete({});
      return;
    }
    Log::Error("Bundle cache: the cached " + r->name_ + " " + r->hash_.ToHex() +
               " is damaged (its bytes do not match its hash); downloading it again");
    cache_.Remove(r->name_, r->hash_);
    r->fromCache_ = false;
    r->cached_ = false;
    r->path_.clear();
    Download(r, options);
  };
  if (options.ahead) {
    CheckStarted();  // the destructor waits for the post below
    WorkerPool::Shared().Post([this, check, answer] {
      check->RunUnlessStarted();
      queue_.Post(answer);
      CheckEnded();
    });
  } else {
    WorkerPool::Shared().Post([check] { check->RunUnlessStarted(); });
    queue_.Post(answer);
  }
  return request;
}

void BundleFetch::Download(const std::shared_ptr<BundleRequest>& request, FetchOptions options) {
  std::weak_ptr<BundleRequest> weak = request;
  const Hash128 hash = request->hash_;
  std::string folderError;
  auto temp = cache_.TemporaryPath(&folderError);
  if (!folderError.empty()) {
    // Without its folder the download could only fail on its first byte, with
    // a reason ("no such file") that hides this one.
    request->storageFailed_ = true;
    queue_.Post([weak, folderError] {
      if (auto r = weak.lock()) r->Complete(folderError);
    });
    return;
  }
  auto commitFailed = std::make_shared<std::atomic<bool>>(false);
  auto opened = std::make_shared<Opened>();
  HttpClient::FileCommit commit;
  if (hash.IsZero()) {
    request->path_ = temp;
    request->uncachedFile_ = temp;
  } else {
    request->cached_ = true;
    request->path_ = cache_.PathOf(request->name_, hash);
    // On the commit thread: the bundle is opened there too, once in the cache.
    commit = [cache = &cache_, name = request->name_, hash, commitFailed, opened, openWith = std::move(options.openWith),
              decode = options.decode,
              path = request->path_](const std::filesystem::path& file, const Hash128& got,
                                     std::uint64_t) -> std::string {
      if (got != hash) return std::string(kHashMismatch) + "expected " + hash.ToHex() + ", got " + got.ToHex();
      std::string error = cache->Commit(name, hash, file);
      if (!error.empty()) commitFailed->store(true);
      else if (openWith) *opened = OpenVerified(path, name, *openWith, decode);
      return error;
    };
  }
  request->http_ = http_.GetFile(VersionedAddress(request->url_, hash), temp, std::move(commit), options.maxBytes);
  request->http_->OnDone([weak, commitFailed, opened] {
    auto r = weak.lock();
    if (!r) return;
    const std::string& reason = r->http_->error();
    r->storageFailed_ = !reason.empty() && (r->http_->storageFailed() || commitFailed->load());
    r->hashMismatch_ = reason.rfind(kHashMismatch, 0) == 0;
    r->tooLarge_ = reason.rfind("answer larger than ", 0) == 0;
    if (reason.empty()) {
      r->bundle_ = std::move(opened->bundle);
      r->openError_ = std::move(opened->error);
    }
    r->Complete(reason.empty() ? std::string() : r->url_ + ": " + reason);
  });
}

}  // namespace plumora
