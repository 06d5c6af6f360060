#pragma once
// nginx for tests, started and stopped by the test: a prefix folder of its
// own under a temporary folder (configuration, pid, logs, temporary files,
// proxy cache), one loopback port picked free, the master process in the
// foreground as a child of the test. The server blocks are the ones
// docs/deploying.md gives, taken from that file, so the tests follow the guide.
//
// The master is stopped by the destructor, and by the kernel (SIGTERM) if the
// test process dies first, so no nginx outlives its test.
//
// \threadsafety one thread (the one that made the object: the kernel's stop
// signal follows the thread that started the process).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/testkit/TempDir.h"

namespace plumora::testkit {

// One line of the access log.
struct NginxRequest {
  std::string uri;          // path and query as requested
  int status = 0;
  std::string cacheStatus;  // the proxy cache's verdict: HIT, MISS, BYPASS, ...; "-" without a cache
  std::uint64_t bytes = 0;  // body bytes sent
  std::uint64_t sent = 0;   // bytes sent in all, the response's head included
  std::string cacheControl;  // the request's Cache-Control header; "-" when absent
  std::uint64_t connection = 0;  // nginx's serial number of the connection it came on
};

class Nginx {
 public:
  // The nginx program: $PLUMORA_NGINX, else /usr/sbin/nginx, else "nginx" on
  // the PATH. Empty when there is none.
  static std::filesystem::path Program();

  // The guide's origin block serving `root` (the folder that holds plumora-4/).
  static Nginx Origin(const std::filesystem::path& root);
  // The guide's cache block in front of the origin on `originPort`.
  static Nginx Cache(std::uint16_t originPort);

  Nginx(Nginx&& other) noexcept;
  Nginx& operator=(Nginx&&) = delete;
  Nginx(const Nginx&) = delete;
  ~Nginx();  // Stop()

  // Writes the configuration and starts the master; returns once the port
  // answers. \returns false with error() set (the error log's text included).
  bool Start();
  // Fast shutdown of master and workers, waited for. Idempotent.
  void Stop();

  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string BaseUrl() const;
  const std::string& error() const { return error_; }
  const std::filesystem::path& prefix() const { return temp_->path(); }

  // Every request served so far, oldest first.
  std::vector<NginxRequest> Requests() const;

 private:
  explicit Nginx(std::string serverBlocks);
  bool StartOnce();

  std::unique_ptr<TempDir> temp_;
  std::string serverBlocks_;  // with the port placeholder still in
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

// The fenced ```nginx block of docs/deploying.md whose first line starts with
// `firstLine` ("# origin", "# cache"); empty when there is none.
std::string GuideBlock(const std::string& firstLine);

}  // namespace plumora::testkit
