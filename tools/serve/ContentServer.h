#pragma once
// A small HTTP/1.1 static file server for a content folder (bundles, manifests,
// version files), on cpp-httplib. The game embeds it to serve its demo content
// to itself on loopback, `plumora-serve` runs it from the command line, and
// tests use it with faults injected per URL path.
//
// GET and HEAD only, keep-alive, Content-Type by name and Content-Length; a
// Range header is ignored (the whole file, status 200); every
// request target is resolved with ResolveRequestPath, so nothing outside the
// folder is ever served. A bounded pool of workers (made as needed, one per
// connection up to the bound) answers; connections that
// send nothing wait in the kernel (deferred accept) rather than in a worker, a
// request head with a longer gap than the header time-out and a kept-alive
// connection idle for longer than the idle time-out are closed.
//
// \threadsafety Start, Stop and the destructor from one owning thread. Fault
// rules and counters may be used from any thread while the server runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "tools/serve/Fault.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace plumora {

struct ServerOptions {
  std::filesystem::path root;
  std::string host = "127.0.0.1";  // a numeric address or a name that resolves locally
  std::uint16_t port = 0;          // 0 picks any free port; read it back with port()
  bool logRequests = false;        // one log line per request (the command line tool)
  std::size_t workers = 512;       // connections served at once (threads made as needed)
  std::chrono::milliseconds headerTimeout{5000};  // longest silence while a request arrives
  std::chrono::milliseconds idleTimeout{5000};    // a kept-alive connection with no next request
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

  // Worker threads.
  void Serve(const httplib::Request& req, httplib::Response& res);
  void Count(const httplib::Request& req);
  // Counts the request and takes the fault that applies, if any.
  std::optional<Fault> TakeFault(const httplib::Request& req, const std::string& path);
  static std::string RequestPath(const httplib::Request& req);
  // Waits `hold` (zero: until Stop). \returns false when the server is stopping.
  bool HoldFor(std::chrono::milliseconds hold);

  ServerOptions options_;
  std::filesystem::path root_;  // canonical
  std::string error_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint16_t> port_{0};
  bool started_ = false;
  std::thread thread_;
  std::unique_ptr<Http> http_;

  std::mutex holdMutex_;  // guards stopping_
  std::condition_variable holdWake_;
  bool stopping_ = false;

  mutable std::mutex mutex_;  // guards everything below
  std::map<std::string, Rule> rules_;
  std::map<std::string, std::size_t> counts_;
  std::size_t total_ = 0;
  std::set<std::string> peers_;
};

}  // namespace plumora
