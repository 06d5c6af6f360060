#include "engine/io/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Text.h"
#include "engine/io/WorkerPool.h"

namespace plumora {

namespace detail {

struct HttpCore;

struct HttpTransfer {
  enum class Kind { Text, File };

  // Set before the worker sees the transfer, then read-only.
  Kind kind = Kind::Text;
  std::string url;
  std::filesystem::path file;
  HttpClient::FileCommit commit;
  std::weak_ptr<HttpRequest> owner;
  std::size_t textCap = 0;
  std::uint64_t fileCap = 0;  // 0: none
  bool httpsOnlyRedirects = false;

  // Any thread.
  std::atomic<float> progress{0};
  std::atomic<bool> cancelled{false};

  // Worker thread only.
  CURL* easy = nullptr;
  int fd = -1;
  HashStream hash;
  std::uint64_t received = 0;
  std::string body;
  std::string statusLine;
  long status = 0;
  std::uint64_t discarded = 0;
  bool retried = false;  // sent again once on a fresh connection
  // The kept-alive connection it was given held bytes of no answer: the
  // request was stopped before it was sent, to go again on a fresh one.
  bool dirtyConnection = false;
  HttpCore* core = nullptr;
  std::string failure;  // our own reason, which wins over curl's
  bool storageFailure = false;  // the local file could not be written
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

namespace {

using detail::HttpTransfer;

std::once_flag curlInit;

// Downloads are verified and moved into place here, off the transfer thread
// and apart from the decoding pool (a commit must not queue behind pictures).
WorkerPool& CommitPool() {
  static WorkerPool pool(2);
  return pool;
}

bool Is2xx(long status) { return status >= 200 && status < 300; }

std::string StatusText(const HttpTransfer& t) {
  if (!t.statusLine.empty()) return t.statusLine;
  return "HTTP " + std::to_string(t.status);
}

// \returns an error text, or empty when `url` may be requested.
std::string CheckAddress(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return "out of memory";
  CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  std::string error;
  if (rc != CURLUE_OK) {
    error = std::string("bad address: ") + curl_url_strerror(rc);
  } else {
    char* scheme = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) {
      error = "bad address: no scheme";
    } else {
      std::string s = ToLower(scheme);
      if (s != "http" && s != "https") error = "unsupported scheme '" + s + "' (only http and https)";
      curl_free(scheme);
    }
  }
  curl_url_cleanup(parsed);
  return error;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    t->statusLine = std::string(line);
    auto space = line.find(' ');
    t->status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
  }
  return n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  std::size_t n = size * count;
  if (t->cancelled.load()) return 0;
  long code = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
  if (code >= 300 && code < 400) return n;  // the body of a redirect being followed
  if (!Is2xx(code)) {
    // Read a short error page to the end so the connection stays reusable.
    t->status = code;
    t->failure = StatusText(*t);
    t->discarded += n;
    return t->discarded > 64 * 1024 ? 0 : n;
  }
  if (t->kind == HttpTransfer::Kind::Text) {
    if (t->body.size() + n > t->textCap) {
      t->failure = "answer larger than " + std::to_string(t->textCap) + " bytes";
      return 0;
    }
    t->body.append(data, n);
  } else {
    if (t->fileCap > 0 && t->received + n > t->fileCap) {
      t->failure = "answer larger than " + std::to_string(t->fileCap) + " bytes";
      return 0;
    }
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(t->fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        t->failure = "cannot write " + t->file.string() + ": " + std::strerror(errno);
        t->storageFailure = true;
        return 0;
      }
      done += static_cast<std::size_t>(w);
    }
    t->hash.Update(data, n);
  }
  t->received += n;
  return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<HttpTransfer*>(user);
  if (t->cancelled.load()) return 1;
  if (total > 0) t->progress.store(std::clamp(static_cast<float>(now) / static_cast<float>(total), 0.0f, 1.0f));
  return 0;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);
int OnCloseSocket(void* user, curl_socket_t fd);
int OnBeforeRequest(void* user, char*, char*, int, int localPort);

}  // namespace

namespace detail {

struct HttpCore {
  MainQueue& queue;
  HttpSettings settings;
  CURLM* multi = nullptr;
  std::thread worker;

  std::mutex mutex;  // guards incoming and stop
  std::vector<std::shared_ptr<HttpTransfer>> incoming;
  bool stop = false;

  // Guarded by `mutex`: downloads whose commit has not posted its result yet.
  std::size_t commits = 0;
  std::condition_variable commitsDone;

  // Transfers begun and not answered yet (any thread). The answer that leaves
  // none wakes the main loop: whoever waits on the network goes on at once,
  // while answers that land with others still on their way wait for the tick.
  std::atomic<int> unanswered{0};

  // Worker thread only.
  std::vector<std::shared_ptr<HttpTransfer>> active;
  static constexpr std::size_t kIdleHandles = 8;
  std::vector<CURL*> idle;  // easy handles of finished transfers

  // Sent with every text request: manifests and version files change in place,
  // so a cache between us and the server must ask the server again.
  curl_slist* textHeaders = nullptr;

  // Every socket curl opened through us and not closed yet, and whether a
  // request has gone out on it (so the next one reuses a kept-alive
  // connection). Worker thread, and the destructor once it has joined.
  std::map<curl_socket_t, bool> sockets;

  HttpCore(MainQueue& q, HttpSettings s) : queue(q), settings(std::move(s)) {
    multi = curl_multi_init();
    // Transfers beyond this wait inside curl for a kept-alive connection.
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, HttpClient::kMaxConnectionsPerHost);
    textHeaders = curl_slist_append(nullptr, "Cache-Control: no-cache");
  }
  ~HttpCore() {
    for (CURL* e : idle) curl_easy_cleanup(e);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(textHeaders);
  }

  // \threadsafety any thread.
  void Wake() { curl_multi_wakeup(multi); }

  void Run() {
    while (true) {
      std::vector<std::shared_ptr<HttpTransfer>> fresh;
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        fresh.swap(incoming);
      }
      for (auto& t : fresh) Add(std::move(t));
      for (std::size_t i = 0; i < active.size();) {
        if (active[i]->cancelled.load()) {
          auto t = active[i];
          active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
          curl_multi_remove_handle(multi, t->easy);
          Finish(t, "cancelled");
        } else {
          ++i;
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      bool finished = false;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        finished = true;
        auto it = std::find_if(active.begin(), active.end(), [&](auto& t) { return t->easy == msg->easy_handle; });
        CURLcode result = msg->data.result;
        if (it == active.end()) {
          curl_multi_remove_handle(multi, msg->easy_handle);
          continue;
        }
        auto t = *it;
        active.erase(it);
        if (ShouldRetryFresh(*t, result)) {
          RetireConnection(*t);
          curl_multi_remove_handle(multi, msg->easy_handle);
          if (RestartFresh(*t)) {
            active.push_back(std::move(t));
            continue;
          }
          Finish(t, ErrorFor(*t, result));
          continue;
        }
        std::string error = ErrorFor(*t, result);
        if (!error.empty() || HasStrayBytes(*t)) RetireConnection(*t);
        curl_multi_remove_handle(multi, msg->easy_handle);
        Finish(t, std::move(error));
      }
      // A finished transfer hands its connection to one waiting for it (more
      // than kMaxConnectionsPerHost at once), but only inside the next
      // perform: polling first would leave that one waiting for the timeout.
      if (finished) continue;
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(settings.idleWait.count()), nullptr);
    }
    for (auto& t : active) {
      curl_multi_remove_handle(multi, t->easy);
      Finish(t, "cancelled: the client shut down");
    }
    active.clear();
    std::vector<std::shared_ptr<HttpTransfer>> rest;
    {
      std::lock_guard lock(mutex);
      rest.swap(incoming);
    }
    for (auto& t : rest) Finish(t, "cancelled: the client shut down");
  }

  void Add(std::shared_ptr<HttpTransfer> t) {
    if (t->kind == HttpTransfer::Kind::File) {
      t->fd = ::open(t->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (t->fd < 0) {
        t->storageFailure = true;
        Finish(t, "cannot write " + t->file.string() + ": " + std::strerror(errno));
        return;
      }
    }
    CURL* e = nullptr;
    if (!idle.empty()) {
      e = idle.back();
      idle.pop_back();
      curl_easy_reset(e);
    } else {
      e = curl_easy_init();
    }
    if (!e) {
      Finish(t, "out of memory");
      return;
    }
    t->easy = e;
    const HttpSettings& s = settings;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t->httpsOnlyRedirects ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, s.maxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, s.lowSpeedLimit);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.lowSpeedTime.count()));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "plumora/0.1");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    t->core = this;
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnBeforeRequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
    if (t->kind == HttpTransfer::Kind::Text) {
      curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->textCap));
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, textHeaders);
    } else if (t->fileCap > 0) {
      curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->fileCap));
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      Finish(t, "cannot start the transfer");
      return;
    }
    active.push_back(std::move(t));
  }

  // Whether another transfer may already read from `fd`: the kept-alive
  // connection of a finished transfer passes to the next waiting one at once
  // (curl does not say which), so with others running it is left alone.
  bool InUseByAnother(curl_socket_t) const { return !active.empty(); }

  // The socket the transfer last used, while curl still holds it.
  static curl_socket_t SocketOf(HttpTransfer& t) {
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(t.easy, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK) return CURL_SOCKET_BAD;
    return fd;
  }

  // Bytes waiting after a complete answer belong to no answer: the server sent
  // more than its Content-Length said.
  bool HasStrayBytes(HttpTransfer& t) const {
    curl_socket_t fd = SocketOf(t);
    if (fd == CURL_SOCKET_BAD || InUseByAnother(fd)) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }

  // An answer that is not HTTP at all on a reused connection is most likely
  // the rest of an earlier, overlong answer that arrived after it was judged
  // complete: the request is sent once more, on a connection of its own.
  static bool ShouldRetryFresh(HttpTransfer& t, CURLcode result) {
    if (t.retried || t.cancelled.load()) return false;
    if (t.dirtyConnection) return true;
    if (!t.failure.empty() || t.status != 0) return false;
    if (result != CURLE_UNSUPPORTED_PROTOCOL && result != CURLE_WEIRD_SERVER_REPLY) return false;
    long connects = 0;
    return curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects == 0;
  }

  bool RestartFresh(HttpTransfer& t) {
    t.retried = true;
    t.dirtyConnection = false;
    t.received = 0;
    t.discarded = 0;
    t.body.clear();
    t.statusLine.clear();
    t.errorBuffer[0] = 0;
    t.hash.Reset();
    t.progress.store(0);
    if (t.fd >= 0 && (::ftruncate(t.fd, 0) != 0 || ::lseek(t.fd, 0, SEEK_SET) != 0)) return false;
    curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L);
    return curl_multi_add_handle(multi, t.easy) == CURLM_OK;
  }

  // A connection that carried a failed or malformed answer is never reused:
  // what is left on it would be read as the start of the next answer. Shut
  // down here, it is found dead and replaced when curl next looks at it.
  void RetireConnection(HttpTransfer& t) const {
    curl_socket_t fd = SocketOf(t);
    // A connection another transfer has already taken over is left to it: its
    // bytes are that transfer's answer (and a non-HTTP one is sent again).
    if (fd != CURL_SOCKET_BAD && !InUseByAnother(fd)) ::shutdown(fd, SHUT_RDWR);
  }

  std::string ErrorFor(HttpTransfer& t, CURLcode result) {
    if (!t.failure.empty()) return t.failure;
    // Cancelled while curl was inside the transfer: its callbacks stopped it.
    if (t.cancelled.load() && result == CURLE_ABORTED_BY_CALLBACK) return "cancelled";
    // An error status beats whatever the transport made of the error page.
    if (t.status >= 400 || (t.status > 0 && t.status < 200)) return StatusText(t);
    if (result == CURLE_FILESIZE_EXCEEDED)
      return "answer larger than " +
             std::to_string(t.kind == HttpTransfer::Kind::Text ? std::uint64_t(t.textCap) : t.fileCap) + " bytes";
    if (result != CURLE_OK) {
      std::string text = curl_easy_strerror(result);
      if (t.errorBuffer[0]) text += std::string(": ") + t.errorBuffer;
      return text;
    }
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    if (!Is2xx(code)) {
      t.status = code;
      return StatusText(t);
    }
    return {};
  }

  // Worker thread: releases the transfer's resources and posts its result. A
  // download's commit (verification, moving the file into place) runs on the
  // commit pool, so the next transfers go on meanwhile.
  void Finish(const std::shared_ptr<HttpTransfer>& transfer, std::string error) {
    HttpTransfer& t = *transfer;
    if (t.easy) {
      // Kept for the next transfer: handles are reset, not made again.
      if (idle.size() < kIdleHandles)
        idle.push_back(t.easy);
      else
        curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.kind == HttpTransfer::Kind::File) {
      if (t.fd >= 0 && ::close(t.fd) != 0 && error.empty()) {
        error = "cannot write " + t.file.string() + ": " + std::strerror(errno);
        t.storageFailure = true;
      }
      t.fd = -1;
      if (error.empty() && t.commit) {
        {
          std::lock_guard lock(mutex);
          ++commits;
        }
        CommitPool().Post([this, transfer] {
          HttpTransfer& c = *transfer;
          Hash128 digest = c.hash.Digest();
          std::string failed = c.commit(c.file, digest, c.received);
          if (!failed.empty()) {
            std::error_code ec;
            std::filesystem::remove(c.file, ec);
          }
          Post(c, std::move(failed), digest);
          std::lock_guard lock(mutex);
          if (--commits == 0) commitsDone.notify_all();
        });
        return;
      }
      if (!error.empty()) {
        std::error_code ec;
        std::filesystem::remove(t.file, ec);
      }
    }
    Post(t, std::move(error), t.kind == HttpTransfer::Kind::File ? t.hash.Digest() : Hash128{});
  }

  // Hands the result to the main thread: one queue hop.
  void Post(HttpTransfer& t, std::string error, const Hash128& digest) {
    if (error.empty()) t.progress.store(1.0f);
    auto answer = [owner = t.owner, error = std::move(error), status = t.status, text = std::move(t.body), digest,
                size = t.received, storage = t.storageFailure]() mutable {
      auto request = owner.lock();
      if (!request) return;
      request->error_ = std::move(error);
      request->storageFailed_ = storage && !request->error_.empty();
      request->status_ = status;
      request->text_ = std::move(text);
      request->hash_ = digest;
      request->size_ = size;
      request->Complete();
    };
    if (--unanswered == 0)
      queue.PostAndWake(std::move(answer));
    else
      queue.Post(std::move(answer));
  }

  // Blocks until every commit that was started has posted its result.
  void WaitForCommits() {
    std::unique_lock lock(mutex);
    commitsDone.wait(lock, [this] { return commits == 0; });
  }
};

}  // namespace detail

namespace {

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd != CURL_SOCKET_BAD) static_cast<detail::HttpCore*>(user)->sockets[fd] = false;
  return fd;
}

int OnCloseSocket(void* user, curl_socket_t fd) {
  static_cast<detail::HttpCore*>(user)->sockets.erase(fd);
  return ::close(fd);
}

int LocalPort(curl_socket_t fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return -1;
  if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
  return -1;
}

// Runs on the connection a request is about to go out on. A kept-alive
// connection must be silent between answers: bytes waiting on it (the rest of
// an answer longer than its length said, however late they came) would be
// read as the start of this request's answer, and a closed one is of no use.
// Such a connection is ended and the request goes again on a fresh one.
int OnBeforeRequest(void* user, char*, char*, int, int localPort) {
  auto* t = static_cast<HttpTransfer*>(user);
  for (auto& [fd, used] : t->core->sockets) {
    if (LocalPort(fd) != localPort) continue;
    if (!used) {
      used = true;  // its first request: whatever the server sent first (a TLS ticket) is its own
      return CURL_PREREQFUNC_OK;
    }
    char byte;
    ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0) {  // bytes, or the server closed it
      ::shutdown(fd, SHUT_RDWR);
      t->dirtyConnection = true;
      return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

HttpRequest::~HttpRequest() { Cancel(); }

float HttpRequest::progress() const {
  // Only the atomic is read, so this is safe off the main thread; the worker
  // stores 1 before posting a success.
  return transfer_ ? transfer_->progress.load() : 0.0f;
}

void HttpRequest::Cancel() {
  if (done_ || !transfer_ || transfer_->cancelled.exchange(true)) return;
  // The worker notices at its next turn; the wake makes that turn come now.
  if (auto core = wakeCore_.lock()) core->Wake();
}

HttpClient::HttpClient(MainQueue& queue, HttpSettings settings)
    : queue_(queue), settings_(std::move(settings)) {
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  core_ = std::make_shared<detail::HttpCore>(queue_, settings_);
  core_->worker = std::thread([core = core_.get()] { core->Run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stop = true;
  }
  core_->Wake();
  core_->worker.join();
  // A commit moves files into a cache the caller may destroy after the client.
  core_->WaitForCommits();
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
  transfer->httpsOnlyRedirects = ToLower(transfer->url.substr(0, 6)) == "https:";
  request->transfer_ = transfer;
  request->wakeCore_ = core_;
  std::string refused = CheckAddress(transfer->url);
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
  ++core_->unanswered;
  {
    std::lock_guard lock(core_->mutex);
    core_->incoming.push_back(std::move(transfer));
  }
  core_->Wake();
  return request;
}

}  // namespace plumora
