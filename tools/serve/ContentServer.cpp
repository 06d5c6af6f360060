#include "tools/serve/ContentServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "tools/serve/ServePath.h"

namespace plumora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRequestBody = 64 * 1024;
constexpr std::size_t kChunk = 64 * 1024;
// Connections that have sent nothing wait in the kernel, not in a worker.
constexpr int kDeferAcceptSeconds = 30;
constexpr int kListenBacklog = 1024;

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

std::string StatusBody(int status) {
  if (status == 204 || status == 304 || status < 200) return {};
  return std::to_string(status) + " " + Reason(status) + "\n";
}

// The file descriptor of the connection a request came in on, found by its
// two ends. The library keeps its sockets to itself; the "closed connection"
// and silent-stall faults need to end one without a byte sent.
int SocketOf(const httplib::Request& req, std::uint16_t localPort) {
  for (int fd = 0; fd < 65536; ++fd) {
    sockaddr_storage peer{}, local{};
    socklen_t peerLen = sizeof peer, localLen = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
      if (errno == EBADF && fd > 4096) break;
      continue;
    }
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
    auto portOf = [](const sockaddr_storage& a) -> int {
      if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
      if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
      return -1;
    };
    if (portOf(peer) == req.remote_port && portOf(local) == localPort) return fd;
  }
  return -1;
}

void EndConnection(const httplib::Request& req, std::uint16_t localPort) {
  int fd = SocketOf(req, localPort);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool SameName(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsTokenChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// What the library lets through but a request to a static file server has no
// business carrying: a header name that is not a token (a space before the
// colon, a folded continuation line), a control byte in a value (a NUL),
// Content-Length that is not one number, any Transfer-Encoding.
// \returns an empty text for a clean head, else the reason.
std::string CheckHead(const httplib::Request& req) {
  std::string contentLength;
  bool haveLength = false;
  for (const auto& [name, value] : req.headers) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
      return "a header name that is not a token";
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7f) return "a control byte in a header value";
    if (SameName(name, "Transfer-Encoding")) return "Transfer-Encoding in a request";
    if (SameName(name, "Content-Length")) {
      if (value.empty() || value.size() > 12 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "a Content-Length that is not a number";
      if (haveLength && value != contentLength) return "two different Content-Length headers";
      haveLength = true;
      contentLength = value;
    }
  }
  return {};
}

// Reads [offset, offset + want) of an open file, inverted when asked.
bool ReadPart(int fd, std::uint64_t offset, std::size_t want, std::string& out, bool invert) {
  out.resize(want);
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, out.data() + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the file shrank under us: the client sees a short body
    got += static_cast<std::size_t>(n);
  }
  if (invert)
    for (auto& ch : out) ch = static_cast<char>(~static_cast<unsigned char>(ch));
  return true;
}

// Workers made as connections need them, up to a bound, and let go after a
// while without work. A connection that trickles its head in holds one
// worker for the header time-out; with a worker per connection up to the
// bound, such connections delay nobody else.
class GrowingPool : public httplib::TaskQueue {
 public:
  explicit GrowingPool(std::size_t maxWorkers) : max_(std::max<std::size_t>(1, maxWorkers)) {}
  ~GrowingPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    // An idle worker is only free for one waiting job: several connections
    // coming in at once before the woken workers have taken theirs need more
    // workers, or a job would wait behind a kept-alive connection's worker.
    if (idle_ >= jobs_.size()) {
      wake_.notify_one();
      return;
    }
    if (idle_ > 0) wake_.notify_one();
    if (threads_.size() - finished_.size() >= max_) return;  // at the bound: the job waits its turn
    for (auto id : finished_) {
      auto it = std::find_if(threads_.begin(), threads_.end(), [id](const std::thread& t) { return t.get_id() == id; });
      if (it != threads_.end()) {
        it->join();
        threads_.erase(it);
      }
    }
    finished_.clear();
    threads_.emplace_back([this] { Work(); });
  }

  void shutdown() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) t.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (!jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
        continue;
      }
      if (stop_) break;
      ++idle_;
      bool woken = wake_.wait_for(lock, std::chrono::seconds(10), [this] { return stop_ || !jobs_.empty(); });
      --idle_;
      if (!woken) break;  // not needed for a while
    }
    finished_.push_back(std::this_thread::get_id());
  }

  const std::size_t max_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> finished_;
  std::size_t idle_ = 0;
  bool stop_ = false;
};

struct OpenFile {
  int fd = -1;
  std::uint64_t size = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

struct ContentServer::Http {
  httplib::Server server;
  int listenFd = -1;  // seen while the library sets the socket up
};

ContentServer::ContentServer(ServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { Stop(); }

bool ContentServer::Start() {
  if (started_) {
    error_ = "the server was already started";
    return false;
  }
  std::error_code ec;
  root_ = std::filesystem::canonical(options_.root, ec);
  if (ec || !std::filesystem::is_directory(root_, ec)) {
    error_ = "not a folder: " + options_.root.string();
    Log::Error("Content server: " + error_);
    return false;
  }

  http_ = std::make_unique<Http>();
  httplib::Server& s = http_->server;
  const std::size_t workers = std::max<std::size_t>(1, options_.workers);
  s.new_task_queue = [workers] { return new GrowingPool(workers); };
  // A request's head must keep arriving (no gap longer than the header
  // time-out); an idle kept-alive connection is closed after the idle time-out.
  auto seconds = [](std::chrono::milliseconds ms) { return std::max<time_t>(0, ms.count() / 1000); };
  auto micros = [](std::chrono::milliseconds ms) { return static_cast<time_t>((ms.count() % 1000) * 1000); };
  s.set_read_timeout(seconds(options_.headerTimeout), micros(options_.headerTimeout));
  s.set_write_timeout(30, 0);
  s.set_keep_alive_timeout(std::max<time_t>(1, seconds(options_.idleTimeout)));
  s.set_payload_max_length(kMaxRequestBody);
  Http* http = http_.get();
  s.set_socket_options([http](socket_t sock) {
    int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int defer = kDeferAcceptSeconds;
    ::setsockopt(sock, IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer, sizeof defer);
    http->listenFd = sock;
  });
  s.set_keep_alive_max_count(100);
  // Answers go out as soon as they are written, not held back for the
  // client's acknowledgement (which a small answer waits for up to 40 ms).
  s.set_tcp_nodelay(true);
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string problem = CheckHead(req);
    if (problem.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Count(req);
    if (options_.logRequests) Log::Info(req.method + " " + req.target + ": refused (" + problem + ")");
    res.status = 400;
    res.set_header("Connection", "close");
    res.set_content(StatusBody(400), "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
  auto refuse = [this](const httplib::Request& req, httplib::Response& res) {
    Count(req);
    if (options_.logRequests) Log::Info(req.method + " " + req.target);
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content(StatusBody(405), "text/plain");
  };
  s.Post(".*", refuse);
  s.Put(".*", refuse);
  s.Delete(".*", refuse);
  s.Options(".*", refuse);
  s.Patch(".*", refuse);

  int port = options_.port == 0 ? s.bind_to_any_port(options_.host)
                                : (s.bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port <= 0) {
    error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    Log::Error("Content server: " + error_);
    http_.reset();
    return false;
  }
  // The library listens with a backlog of five; a burst of clients needs more.
  if (http->listenFd >= 0) ::listen(http->listenFd, kListenBacklog);
  started_ = true;
  port_ = static_cast<std::uint16_t>(port);
  running_ = true;
  thread_ = std::thread([http] { http->server.listen_after_bind(); });
  // A Stop that comes before the loop runs would find nothing to stop.
  for (int i = 0; i < 5000 && !http->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void ContentServer::Stop() {
  if (!started_) return;
  running_ = false;
  {
    std::lock_guard lock(holdMutex_);
    stopping_ = true;
  }
  holdWake_.notify_all();
  if (http_) http_->server.stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
}

std::string ContentServer::BaseUrl() const {
  bool v6 = options_.host.find(':') != std::string::npos;
  std::string host = v6 ? "[" + options_.host + "]" : options_.host;
  return "http://" + host + ":" + std::to_string(port());
}

bool ContentServer::HoldFor(std::chrono::milliseconds hold) {
  std::unique_lock lock(holdMutex_);
  if (hold.count() <= 0) {
    holdWake_.wait(lock, [this] { return stopping_; });
    return false;
  }
  return !holdWake_.wait_for(lock, hold, [this] { return stopping_; });
}

void ContentServer::Count(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  ++total_;
  ++counts_[RequestPath(req)];
  peers_.insert(req.remote_addr + " " + std::to_string(req.remote_port));
}

std::string ContentServer::RequestPath(const httplib::Request& req) {
  return req.target.substr(0, req.target.find_first_of("?#"));
}

void ContentServer::Serve(const httplib::Request& req, httplib::Response& res) {
  // Ranges are ignored: every answer is the whole file with status 200. The
  // game never asks for part of a file, and the library's own answer to a
  // range past the end claims a length of nearly 2^64 bytes. The request is
  // the library's own object, handed here as const; nothing else reads the
  // ranges it parsed before the answer is written from them.
  const_cast<httplib::Request&>(req).ranges.clear();
  const std::string path = RequestPath(req);
  auto fault = TakeFault(req, path);
  if (options_.logRequests) Log::Info(req.method + " " + req.target);
  const bool head = req.method == "HEAD";
  const std::uint16_t localPort = port_.load();

  if (fault && fault->kind == Fault::Kind::Close) {
    EndConnection(req, localPort);
    return;
  }
  if (fault && fault->kind == Fault::Kind::Status) {
    res.status = fault->status;
    res.set_content(StatusBody(fault->status), "text/plain");
    return;
  }
  if (fault && fault->kind == Fault::Kind::Stall && fault->silent) {
    HoldFor(fault->hold);
    EndConnection(req, localPort);
    return;
  }
  if (fault && fault->kind == Fault::Kind::Replace) {
    res.status = 200;
    res.set_content(fault->body, fault->contentType);
    return;
  }

  ResolvedPath resolved = ResolveRequestPath(root_, req.target);
  if (resolved.status != 200) {
    res.status = resolved.status;
    res.set_content(StatusBody(resolved.status), "text/plain");
    if (resolved.status == 400) res.set_header("Connection", "close");
    return;
  }
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(resolved.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    res.status = 404;
    res.set_content(StatusBody(404), "text/plain");
    return;
  }
  file->size = static_cast<std::uint64_t>(st.st_size);
  const std::string type = ContentTypeFor(resolved.decodedPath);
  res.status = 200;
  if (head) {
    res.set_header("Content-Length", std::to_string(file->size));
    res.set_header("Content-Type", type);
    return;
  }
  const std::uint64_t size = file->size;
  const Fault f = fault.value_or(Fault{});
  const bool faulty = fault.has_value();

  // Sends the file from `offset`, at most up to `end`, in chunks. \returns false when the client went.
  auto sendFile = [file](std::uint64_t offset, std::uint64_t end, bool invert, httplib::DataSink& sink) {
    std::string part;
    while (offset < end) {
      auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - offset));
      if (!ReadPart(file->fd, offset, want, part, invert) || !sink.write(part.data(), part.size())) return false;
      offset += want;
    }
    return true;
  };

  if (!faulty || f.kind == Fault::Kind::WrongBytes) {
    bool invert = faulty;
    res.set_content_provider(size, type, [sendFile, invert](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
      return sendFile(offset, offset + length, invert, sink);
    });
    return;
  }
  switch (f.kind) {
    case Fault::Kind::Truncate: {
      std::uint64_t send = size == 0 ? 0 : std::min(f.bodyBytes.value_or(size / 2), size - 1);
      res.set_content_provider(size, type, [sendFile, send](std::size_t, std::size_t, httplib::DataSink& sink) {
        sendFile(0, send, false, sink);
        return false;  // the library closes the connection short of the length
      });
      return;
    }
    case Fault::Kind::Stall: {
      std::uint64_t send = std::min(f.bodyBytes.value_or(size / 2), size);
      auto hold = f.hold;
      res.set_content_provider(size, type, [this, sendFile, send, hold](std::size_t, std::size_t, httplib::DataSink& sink) {
        if (sendFile(0, send, false, sink)) HoldFor(hold);
        return false;
      });
      return;
    }
    case Fault::Kind::Overlong: {
      std::uint64_t extra = f.bodyBytes.value_or(64);
      auto late = f.hold;
      std::string tail = f.body;
      res.set_content_provider(size, type, [sendFile, size, extra, late, tail](std::size_t, std::size_t, httplib::DataSink& sink) {
        if (!sendFile(0, size, false, sink)) return false;
        // Past the length, on a connection the client may reuse for its next request.
        if (late.count() > 0) std::this_thread::sleep_for(late);
        std::string more = tail.empty() ? std::string(extra, 'x') : tail;
        return sink.write(more.data(), more.size());
      });
      return;
    }
    case Fault::Kind::Oversize: {
      std::uint64_t total = f.bodyBytes.value_or(size * 2);
      auto provide = [sendFile, size, total](std::size_t offset, httplib::DataSink& sink) {
        if (offset < size && !sendFile(0, std::min(size, total), false, sink)) return false;
        std::string filler(kChunk, 'x');
        std::uint64_t sent = std::min(size, total);
        while (sent < total) {
          auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - sent));
          if (!sink.write(filler.data(), n)) return false;
          sent += n;
        }
        sink.done();
        return true;
      };
      if (f.announce)
        res.set_content_provider(total, type, [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          return provide(offset, sink);
        });
      else
        res.set_chunked_content_provider(type, provide);
      return;
    }
    case Fault::Kind::Drip: {
      std::uint64_t rate = std::max<std::uint64_t>(1, f.bytesPerSecond);
      res.set_content_provider(size, type, [this, file, size, rate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        std::string part;
        for (std::uint64_t at = offset; at < size; at += rate) {
          auto want = static_cast<std::size_t>(std::min<std::uint64_t>(rate, size - at));
          if (!ReadPart(file->fd, at, want, part, false) || !sink.write(part.data(), part.size())) return false;
          if (!HoldFor(std::chrono::milliseconds(1000))) return false;
        }
        return true;
      });
      return;
    }
    default:
      return;
  }
}

void ContentServer::SetFault(const std::string& path, Fault fault, int times) {
  std::lock_guard lock(mutex_);
  if (times == 0) {
    rules_.erase(path);
    return;
  }
  rules_[path] = Rule{std::move(fault), times};
}

void ContentServer::ClearFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  rules_.erase(path);
}

void ContentServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<Fault> ContentServer::TakeFault(const httplib::Request& req, const std::string& path) {
  Count(req);
  std::lock_guard lock(mutex_);
  auto it = rules_.find(path);
  if (it == rules_.end()) return std::nullopt;
  Fault f = it->second.fault;
  if (it->second.times > 0 && --it->second.times == 0) rules_.erase(it);
  return f;
}

std::size_t ContentServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

std::size_t ContentServer::TotalRequests() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t ContentServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return peers_.size();
}

void ContentServer::ResetCounts() {
  std::lock_guard lock(mutex_);
  counts_.clear();
  total_ = 0;
  peers_.clear();
}

}  // namespace plumora
