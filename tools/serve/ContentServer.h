#pragma once
// A small HTTP/1.1 static file server for a content folder (bundles, manifests,
// version files), on libmicrohttpd. The game embeds it to serve its demo
// content to itself on loopback, `plumora-serve` runs it from the command line,
// and tests use it with faults injected per URL path.
//
// GET and HEAD only, keep-alive, Content-Type by name and Content-Length; a
// Range header is ignored (the whole file, status 200) and one that cannot be
// read is refused (416); every request target is resolved with
// ResolveRequestPath, so nothing outside the folder is ever served.
//
// Slow or hostile clients cannot hold it up: one thread waits on every
// connection with epoll (no thread per connection), each connection has a
// fixed memory budget (a head that does not fit is refused with 431), a
// connection silent for longer than the header time-out is closed, a request
// (head and any body) that has not fully arrived within the head deadline is
// closed however steadily it trickles in, and connections are limited per client address and
// in all. A second thread wakes held answers (the stall and drip faults) and
// enforces the head deadline.
//
// \threadsafety Start, Stop and the destructor from one owning thread. Fault
// rules and counters may be used from any thread while the server runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "tools/serve/Fault.h"

namespace plumora {

struct ServerOptions {
  std::filesystem::path root;
  std::string host = "127.0.0.1";  // a numeric address or a name that resolves locally
  std::uint16_t port = 0;          // 0 picks any free port; read it back with port()
  bool logRequests = false;        // one log line per request (the command line tool)
  // Longest silence while a request arrives, and on a kept-alive connection
  // with no next request. The library keeps one such timer per connection, in
  // whole seconds: the shorter of the two counts, rounded up, at least a second.
  std::chrono::milliseconds headerTimeout{5000};
  std::chrono::milliseconds idleTimeout{5000};
  // A request (its head and any body) must be complete this long after the
  // connection opened or the previous answer went out, however steadily its
  // bytes arrive.
  std::chrono::milliseconds headDeadline{10000};
  std::size_t maxConnections = 4000;        // open at once, from everyone
  std::size_t connectionsPerAddress = 1024; // open at once from one client address
  std::size_t connectionMemory = 32 * 1024; // per connection: the request head and the answer's headers
};

class ContentServer {
 public:
  explicit ContentServer(ServerOptions options);
  // Stops the server (closing every connection, stalled ones included).
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds and listens on the calling thread, then serves on a thread of its own.
  // \returns false (see error()) when the folder is missing or the address
  // cannot be bound. A server starts at most once.
  bool Start();
  // Idempotent; joins the serving thread.
  void Stop();

  bool running() const { return running_.load(); }
  // The bound port, valid once Start has returned true.
  std::uint16_t port() const { return port_.load(); }
  const std::string& host() const { return options_.host; }
  // "http://HOST:PORT" without a trailing slash (IPv6 hosts in brackets).
  std::string BaseUrl() const;
  const std::string& error() const { return error_; }

  // `path` is the exact URL path as the client sends it, without the query
  // (e.g. "/gamesetting" or "/stage/stage_cover.manifest"). `times` < 0 applies
  // the fault to every request until cleared; otherwise only to the next
  // `times` requests for that path.
  void SetFault(const std::string& path, Fault fault, int times = -1);
  void ClearFault(const std::string& path);
  void ClearFaults();

  // Requests received per exact URL path (every method, faults included).
  std::size_t RequestCount(const std::string& path) const;
  std::size_t TotalRequests() const;
  // Connections that sent requests so far (distinct client ends); shows
  // whether clients reuse connections.
  std::size_t ConnectionCount() const;
  void ResetCounts();

 private:
  struct Rule {
    Fault fault;
    int times;
  };
  struct Http;

  // Called on the serving thread (see the .cpp).
  void Count(const std::string& path, const std::string& peer);
  // Counts the request and takes the fault that applies, if any.
  std::optional<Fault> TakeFault(const std::string& path, const std::string& peer);

  ServerOptions options_;
  std::filesystem::path root_;  // canonical
  std::string error_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint16_t> port_{0};
  bool started_ = false;
  std::unique_ptr<Http> http_;

  mutable std::mutex mutex_;  // guards everything below
  std::map<std::string, Rule> rules_;
  std::map<std::string, std::size_t> counts_;
  std::size_t total_ = 0;
  std::set<std::string> peers_;
};

}  // namespace plumora
