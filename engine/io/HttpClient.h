#pragma once
// HTTP GET over libcurl, driven by one worker thread with one multi handle
// (several transfers at once; easy handles are reused); completions reach the
// main thread through the MainQueue in one hop, so a request's result only
// changes during a drain. The answer that leaves no transfer of the client in
// flight is posted with PostAndWake: a paced loop takes it at once, not at its
// next tick. Only http and https; TLS verification always on;
// connections are kept alive and reused between requests of one client. A
// connection whose answer did not end where its length said (bytes waiting
// on it when its next request is about to go out, or when the answer ends)
// is closed, and that next request goes out on a fresh connection.
//
// Usage (main thread):
//   auto request = client.GetText(url);
//   ... each frame, after queue.Drain(): if (request->done()) use request->ok(),
//   request->error(), request->text().
// Dropping the last reference to a request cancels its transfer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/MainQueue.h"
#include "engine/io/Hash.h"

namespace plumora {

struct HttpSettings {
  std::chrono::milliseconds connectTimeout{20000};
  // A transfer slower than `lowSpeedLimit` bytes per second for `lowSpeedTime`
  // fails; this also ends a server that accepts and then says nothing, or one
  // that drips a few bytes a second.
  long lowSpeedLimit = 1024;
  std::chrono::seconds lowSpeedTime{60};
  // Small texts (manifests, version files); a bigger answer is a failure.
  std::size_t textCap = 64 * 1024;
  long maxRedirects = 5;
  // The transfer thread looks at its transfers at least this often when
  // nothing wakes it. Only a safety net: new requests, cancels, sockets and
  // curl's own timers all wake it sooner.
  std::chrono::milliseconds idleWait{1000};
};

namespace detail {
struct HttpTransfer;
struct HttpCore;
}  // namespace detail

// One GET. Created by HttpClient, shared with the caller.
// \threadsafety main thread, except progress() (any thread).
class HttpRequest {
 public:
  ~HttpRequest();  // cancels the transfer if it is still running
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  const std::string& url() const { return url_; }
  // Flips to true only while the MainQueue is drained.
  bool done() const { return done_; }
  // Done without an error.
  bool ok() const { return done_ && error_.empty(); }
  // 0..1 from the Content-Length while the body arrives; 1 once succeeded.
  float progress() const;
  // Empty on success. A non-2xx answer gives its status line
  // ("HTTP/1.1 404 Not Found"); other texts name the transport's reason.
  const std::string& error() const { return error_; }
  // GetFile: the failure was writing the local file (storage full or
  // read-only, folder missing), not the transfer.
  bool storageFailed() const { return storageFailed_; }
  // Status of the last answer; 0 when none arrived.
  long status() const { return status_; }
  // GetText: the body.
  const std::string& text() const { return text_; }
  // GetFile: the file the body was written to, its hash and size.
  const std::filesystem::path& file() const { return file_; }
  const Hash128& hash() const { return hash_; }
  std::uint64_t size() const { return size_; }

  // Runs once on the main thread, inside the drain that makes the request done
  // (at once if it is done already). Replaces an earlier action.
  void OnDone(std::function<void()> action);

  // Stops the transfer; the request still completes (error "cancelled") at a
  // later drain unless it is dropped first. Idempotent.
  void Cancel();

 private:
  friend class HttpClient;
  friend struct detail::HttpCore;
  HttpRequest() = default;

  std::string url_;
  std::shared_ptr<detail::HttpTransfer> transfer_;
  std::weak_ptr<detail::HttpCore> wakeCore_;
  bool done_ = false;
  std::string error_;
  bool storageFailed_ = false;
  long status_ = 0;
  std::string text_;
  std::filesystem::path file_;
  Hash128 hash_;
  std::uint64_t size_ = 0;
  std::function<void()> onDone_;

  void Complete();  // main thread: done_ on, then onDone_
};

class HttpClient {
 public:
  // `queue` must outlive the client; every completion is posted to it.
  explicit HttpClient(MainQueue& queue, HttpSettings settings = {});
  // Cancels every running transfer and joins the worker. Requests that are
  // still held complete with an error at the next drain.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Text body, at most settings().textCap bytes, requested with
  // "Cache-Control: no-cache" so that caches on the way revalidate it (texts
  // are manifests and version files, which change at the same address).
  // \threadsafety main thread.
  std::shared_ptr<HttpRequest> GetText(std::string url);

  // Runs on a commit thread (neither the transfer thread nor the main thread)
  // after the whole body is in `file` (closed); the returned text is the
  // request's error (empty: success). Used to verify and move the file into
  // place while the next transfers go on. The client's destructor waits for it.
  using FileCommit =
      std::function<std::string(const std::filesystem::path& file, const Hash128& hash, std::uint64_t size)>;

  // Streams the body into `file` (created or truncated), hashing it on the way.
  // A body that announces or reaches more than `maxBytes` (0: no cap) fails at
  // once, before more of it lands on the disk. On any failure, the commit's
  // included, `file` is removed.
  // \threadsafety main thread.
  std::shared_ptr<HttpRequest> GetFile(std::string url, std::filesystem::path file, FileCommit commit = {},
                                       std::uint64_t maxBytes = 0);

  const HttpSettings& settings() const { return settings_; }

  // Connections to one server at most; more transfers than this queue for a
  // kept-alive one. Four keep a fetch ahead busy on one server; each more
  // would cost a handshake for a few requests.
  static constexpr long kMaxConnectionsPerHost = 4;

 private:
  std::shared_ptr<HttpRequest> Begin(std::shared_ptr<HttpRequest> request,
                                     std::shared_ptr<detail::HttpTransfer> transfer);

  MainQueue& queue_;
  HttpSettings settings_;
  std::shared_ptr<detail::HttpCore> core_;
};

// Percent-encodes one path segment of an address: everything but the
// unreserved characters (A-Z a-z 0-9 - . _ ~), and "." and ".." as a whole,
// so the segment can neither add a level nor climb one.
std::string EncodePathSegment(std::string_view segment);

}  // namespace plumora
