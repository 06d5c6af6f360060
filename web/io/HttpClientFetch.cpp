// The web side of HttpClient: the browser's fetch through emscripten_fetch,
// on the main thread. The browser keeps connections alive, limits them per
// server and follows redirects itself. A completion still reaches the
// request only through the MainQueue, so `done()` flips during a drain, as on
// the desktop. Bodies are held in memory until complete; a download is then
// written to its file, hashed and committed, all on the main thread.
//
// The settings' time-outs are kept by a timer that runs while transfers do:
// no answer within connectTimeout fails as curl's connect time-out does, and
// fewer than lowSpeedLimit bytes a second over lowSpeedTime as its low-speed
// limit does.
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>

#include <fstream>
#include <set>

#include "engine/core/Text.h"
#include "engine/io/HttpClient.h"

namespace plumora {
namespace detail {

struct HttpTransfer {
  enum class Kind { Text, File };
  Kind kind = Kind::Text;
  std::string url;
  std::filesystem::path file;
  HttpClient::FileCommit commit;
  std::weak_ptr<HttpRequest> owner;
  std::size_t textCap = 0;
  std::uint64_t fileCap = 0;
  std::atomic<float> progress{0};
  std::atomic<bool> cancelled{false};
  emscripten_fetch_t* fetch = nullptr;  // while running
  std::weak_ptr<HttpCore> core;
  // Time-outs (milliseconds of emscripten_get_now).
  double started = 0;
  bool answered = false;  // the answer's headers have arrived
  std::uint64_t received = 0;
  double windowStart = 0;  // the low-speed window: since when, and bytes then
  std::uint64_t windowBytes = 0;
};

struct HttpCore {
  HttpCore(MainQueue& q, const HttpSettings& s) : queue(q), settings(s) {}
  MainQueue& queue;
  HttpSettings settings;
  std::set<std::shared_ptr<HttpTransfer>> running;
  long timer = 0;  // the time-out timer while transfers run

  void Watch();

  // Ends the transfer with `error` (empty: success) and hands the result over in one hop.
  void Finish(const std::shared_ptr<HttpTransfer>& transfer, std::string error, long status, std::string text,
              Hash128 digest, std::uint64_t size, bool storage) {
    if (transfer->fetch) {
      emscripten_fetch_close(transfer->fetch);
      transfer->fetch = nullptr;
    }
    running.erase(transfer);
    if (running.empty() && timer) {
      emscripten_clear_interval(timer);
      timer = 0;
    }
    if (error.empty()) transfer->progress.store(1.0f);
    queue.Post([owner = transfer->owner, error = std::move(error), status, text = std::move(text), digest, size,
                storage]() mutable {
      auto request = owner.lock();
      if (!request) return;
      request->error_ = std::move(error);
      request->storageFailed_ = storage && !request->error_.empty();
      request->status_ = status;
      request->text_ = std::move(text);
      request->hash_ = digest;
      request->size_ = size;
      request->Complete();
    });
  }

  void Fail(const std::shared_ptr<HttpTransfer>& transfer, std::string error, long status = 0) {
    if (transfer->kind == HttpTransfer::Kind::File) {
      std::error_code ec;
      std::filesystem::remove(transfer->file, ec);
    }
    Finish(transfer, std::move(error), status, {}, {}, 0, false);
  }
};

void HttpCore::Watch() {
  const double now = emscripten_get_now();
  const double connectMs = static_cast<double>(settings.connectTimeout.count());
  const double windowMs = 1000.0 * static_cast<double>(settings.lowSpeedTime.count());
  auto transfers = running;  // Fail changes the set
  for (const auto& t : transfers) {
    if (!t->answered) {
      if (now - t->started > connectMs)
        Fail(t, "Timeout was reached: Connection timed out after " + std::to_string(static_cast<long>(now - t->started)) +
                    " milliseconds");
      continue;
    }
    if (now - t->windowStart < windowMs) continue;
    const double need = static_cast<double>(settings.lowSpeedLimit) * windowMs / 1000.0;
    if (static_cast<double>(t->received - t->windowBytes) < need) {
      Fail(t, "Timeout was reached: Operation too slow. Less than " + std::to_string(settings.lowSpeedLimit) +
                  " bytes/sec transferred the last " + std::to_string(settings.lowSpeedTime.count()) + " seconds");
      continue;
    }
    t->windowStart = now;
    t->windowBytes = t->received;
  }
}

}  // namespace detail

namespace {

using detail::HttpCore;
using detail::HttpTransfer;

bool Is2xx(long status) { return status >= 200 && status < 300; }

std::string StatusLine(const emscripten_fetch_t* fetch) {
  std::string line = "HTTP/1.1 " + std::to_string(fetch->status);
  if (fetch->statusText[0]) line += std::string(" ") + fetch->statusText;
  return line;
}

std::string CheckAddress(const std::string& url) {
  std::string lower = ToLower(url.substr(0, 8));
  std::size_t start = lower.rfind("http://", 0) == 0 ? 7 : lower.rfind("https://", 0) == 0 ? 8 : 0;
  if (start == 0) return "only http and https addresses are fetched";
  if (url.size() <= start || url[start] == '/') return "bad address " + url;
  return {};
}

// The transfer a fetch serves; the callbacks run on the main thread.
std::shared_ptr<HttpTransfer> TransferOf(emscripten_fetch_t* fetch, std::shared_ptr<HttpCore>& core) {
  auto* transfer = static_cast<HttpTransfer*>(fetch->userData);
  core = transfer->core.lock();
  if (!core) return nullptr;
  for (const auto& t : core->running)
    if (t.get() == transfer) return t;
  return nullptr;
}

std::uint64_t CapOf(const HttpTransfer& t) { return t.kind == HttpTransfer::Kind::Text ? t.textCap : t.fileCap; }

void OnReadyState(emscripten_fetch_t* fetch) {
  std::shared_ptr<HttpCore> core;
  auto transfer = TransferOf(fetch, core);
  if (!transfer || transfer->answered || fetch->readyState < 2) return;  // 2: the headers are in
  transfer->answered = true;
  transfer->windowStart = emscripten_get_now();
  transfer->windowBytes = transfer->received;
}

void OnProgress(emscripten_fetch_t* fetch) {
  std::shared_ptr<HttpCore> core;
  auto transfer = TransferOf(fetch, core);
  if (!transfer) return;
  std::uint64_t cap = CapOf(*transfer);
  std::uint64_t now = fetch->dataOffset + fetch->numBytes;
  transfer->received = now;
  // A body that announces or reaches more than its cap fails at once.
  if (cap > 0 && Is2xx(fetch->status) && (fetch->totalBytes > cap || now > cap)) {
    core->Fail(transfer, "answer larger than " + std::to_string(cap) + " bytes");
    return;
  }
  if (fetch->totalBytes > 0)
    transfer->progress.store(std::min(1.0f, static_cast<float>(now) / static_cast<float>(fetch->totalBytes)));
}

void OnSuccess(emscripten_fetch_t* fetch) {
  std::shared_ptr<HttpCore> core;
  auto transfer = TransferOf(fetch, core);
  if (!transfer) {
    emscripten_fetch_close(fetch);
    return;
  }
  HttpTransfer& t = *transfer;
  long status = fetch->status;
  if (!Is2xx(status)) {
    core->Fail(transfer, StatusLine(fetch), status);
    return;
  }
  std::uint64_t cap = CapOf(t);
  if (cap > 0 && fetch->numBytes > cap) {
    core->Fail(transfer, "answer larger than " + std::to_string(cap) + " bytes", status);
    return;
  }
  if (t.kind == HttpTransfer::Kind::Text) {
    core->Finish(transfer, {}, status, std::string(fetch->data, fetch->numBytes), {}, fetch->numBytes, false);
    return;
  }
  HashStream hash;
  hash.Update(fetch->data, fetch->numBytes);
  Hash128 digest = hash.Digest();
  std::uint64_t size = fetch->numBytes;
  {
    std::ofstream out(t.file, std::ios::binary | std::ios::trunc);
    out.write(fetch->data, static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(t.file, ec);
      core->Finish(transfer, "cannot write " + t.file.string(), status, {}, {}, 0, true);
      return;
    }
  }
  std::string failed = t.commit ? t.commit(t.file, digest, size) : std::string();
  if (!failed.empty()) {
    std::error_code ec;
    std::filesystem::remove(t.file, ec);
  }
  core->Finish(transfer, std::move(failed), status, {}, digest, size, false);
}

void OnError(emscripten_fetch_t* fetch) {
  std::shared_ptr<HttpCore> core;
  auto transfer = TransferOf(fetch, core);
  if (!transfer) {
    emscripten_fetch_close(fetch);
    return;
  }
  if (fetch->status != 0)
    core->Fail(transfer, StatusLine(fetch), fetch->status);
  else
    core->Fail(transfer, "Couldn't connect to server: " + transfer->url);
}

}  // namespace

HttpRequest::~HttpRequest() { Cancel(); }

float HttpRequest::progress() const { return transfer_ ? transfer_->progress.load() : 0.0f; }

void HttpRequest::Cancel() {
  if (done_ || !transfer_ || transfer_->cancelled.exchange(true)) return;
  auto core = transfer_->core.lock();
  if (!core || !core->running.count(transfer_)) return;
  core->Fail(transfer_, "cancelled");
}

HttpClient::HttpClient(MainQueue& queue, HttpSettings settings)
    : queue_(queue), settings_(std::move(settings)), core_(std::make_shared<detail::HttpCore>(queue, settings_)) {}

HttpClient::~HttpClient() {
  // Requests still held complete with an error at the next drain.
  auto running = core_->running;
  for (const auto& transfer : running) core_->Fail(transfer, "cancelled: the client shut down");
  if (core_->timer) emscripten_clear_interval(core_->timer);
  core_->timer = 0;
}

std::shared_ptr<HttpRequest> HttpClient::GetText(std::string url) {
  auto transfer = std::make_shared<HttpTransfer>();
  transfer->kind = HttpTransfer::Kind::Text;
  transfer->url = url;
  std::shared_ptr<HttpRequest> request(new HttpRequest());
  request->url_ = std::move(url);
  return Begin(std::move(request), std::move(transfer));
}

std::shared_ptr<HttpRequest> HttpClient::GetFile(std::string url, std::filesystem::path file, FileCommit commit,
                                                 std::uint64_t maxBytes) {
  auto transfer = std::make_shared<HttpTransfer>();
  transfer->kind = HttpTransfer::Kind::File;
  transfer->fileCap = maxBytes;
  transfer->url = url;
  transfer->file = file;
  transfer->commit = std::move(commit);
  std::shared_ptr<HttpRequest> request(new HttpRequest());
  request->url_ = std::move(url);
  request->file_ = std::move(file);
  return Begin(std::move(request), std::move(transfer));
}

std::shared_ptr<HttpRequest> HttpClient::Begin(std::shared_ptr<HttpRequest> request,
                                               std::shared_ptr<HttpTransfer> transfer) {
  transfer->owner = request;
  transfer->textCap = settings_.textCap;
  transfer->core = core_;
  request->transfer_ = transfer;
  std::string refused = CheckAddress(transfer->url);
  if (refused.empty() && transfer->kind == HttpTransfer::Kind::File) {
    // The file is made now, as the desktop's transfer does, so a folder that
    // is missing fails before anything is fetched.
    std::ofstream probe(transfer->file, std::ios::binary | std::ios::trunc);
    if (!probe) {
      queue_.Post([owner = std::weak_ptr<HttpRequest>(request), file = transfer->file] {
        if (auto r = owner.lock()) {
          r->error_ = "cannot write " + file.string();
          r->storageFailed_ = true;
          r->Complete();
        }
      });
      return request;
    }
  }
  if (!refused.empty()) {
    // Never reaches the network; answered like any other failure, at the next drain.
    queue_.Post([owner = std::weak_ptr<HttpRequest>(request), refused] {
      if (auto r = owner.lock()) {
        r->error_ = refused;
        r->Complete();
      }
    });
    return request;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // Texts are manifests and version files, which change at the same address.
  static const char* const kTextHeaders[] = {"Cache-Control", "no-cache", nullptr};
  if (transfer->kind == HttpTransfer::Kind::Text) attr.requestHeaders = kTextHeaders;
  attr.userData = transfer.get();
  attr.onsuccess = OnSuccess;
  attr.onerror = OnError;
  attr.onprogress = OnProgress;
  attr.onreadystatechange = OnReadyState;
  transfer->started = emscripten_get_now();
  core_->running.insert(transfer);
  if (!core_->timer)
    core_->timer = emscripten_set_interval([](void* core) { static_cast<HttpCore*>(core)->Watch(); }, 250, core_.get());
  transfer->fetch = emscripten_fetch(&attr, transfer->url.c_str());
  return request;
}

}  // namespace plumora
