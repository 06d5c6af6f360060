#include "tools/serve/ContentServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "tools/serve/ServePath.h"

namespace plumora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
constexpr std::uint64_t kMaxRequestBody = 64 * 1024;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kMaxConnections = 256;
constexpr std::size_t kMaxBuffered = 1024 * 1024;

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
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

bool BodyAllowed(int status) { return status >= 200 && status != 204 && status != 304; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool HasToken(std::string_view list, std::string_view token) {
  std::string lower = ToLower(list);
  std::size_t pos = 0;
  while (pos <= lower.size()) {
    auto comma = lower.find(',', pos);
    if (comma == std::string::npos) comma = lower.size();
    if (Trim(std::string_view(lower).substr(pos, comma - pos)) == token) return true;
    pos = comma + 1;
  }
  return false;
}


// What follows once the queued bytes are out.
enum class After { NextRequest, Close, Hold };

struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  std::size_t outSent = 0;
  int file = -1;
  std::uint64_t fileOffset = 0;
  std::uint64_t fileLeft = 0;  // body bytes still to read from `file`
  bool invert = false;
  std::uint64_t discardIn = 0;  // request body bytes to drop
  bool busy = false;            // a response is being sent or held
  After after = After::NextRequest;
  bool holding = false;
  bool peerDone = false;  // the peer shut down its sending side
  std::optional<Clock::time_point> holdUntil;

  bool HasOutput() const { return outSent < out.size() || fileLeft > 0; }
  void CloseFile() {
    if (file >= 0) ::close(file);
    file = -1;
    fileLeft = 0;
  }
};

}  // namespace

struct ContentServer::Loop {
  ContentServer& server;
  std::list<Connection> connections;

  explicit Loop(ContentServer& s) : server(s) {}

  ~Loop() {
    for (auto& c : connections) Drop(c);
  }

  void Drop(Connection& c) {
    c.CloseFile();
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
  }

  void Run() {
    std::vector<pollfd> fds;
    std::vector<Connection*> order;
    while (true) {
      fds.clear();
      order.clear();
      fds.push_back({server.wakeRead_, POLLIN, 0});
      fds.push_back({server.listenFd_, POLLIN, 0});
      auto now = Clock::now();
      int timeout = -1;
      for (auto& c : connections) {
        short events = c.peerDone ? 0 : POLLIN;
        if (c.HasOutput() && !c.holding) events |= POLLOUT;
        fds.push_back({c.fd, events, 0});
        order.push_back(&c);
        if (c.holding && c.holdUntil) {
          auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*c.holdUntil - now).count();
          int wait = static_cast<int>(std::clamp<long long>(ms + 1, 0, 60000));
          timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
      }
      int n = ::poll(fds.data(), fds.size(), timeout);
      if (n < 0 && errno != EINTR) {
        Log::Error("Content server: poll failed: " + std::string(std::strerror(errno)));
        return;
      }
      if (fds[0].revents & POLLIN) {
        char buf[64];
        while (::read(server.wakeRead_, buf, sizeof buf) > 0) {
        }
        if (!server.running_.load()) return;
      }
      if (fds[1].revents & POLLIN) Accept();
      now = Clock::now();
      for (std::size_t i = 0; i < order.size(); ++i) {
        Connection& c = *order[i];
        short re = fds[i + 2].revents;
        if (c.fd >= 0 && (re & (POLLIN | POLLHUP | POLLERR))) Read(c);
        if (c.fd >= 0 && (re & POLLOUT)) {
          Write(c);
          if (c.fd >= 0 && !c.busy) Process(c);
        }
        if (c.fd >= 0 && c.holding && c.holdUntil && now >= *c.holdUntil) Drop(c);
      }
      connections.remove_if([](const Connection& c) { return c.fd < 0; });
    }
  }

  void Accept() {
    while (true) {
      int fd = ::accept4(server.listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      if (connections.size() >= kMaxConnections) {
        ::close(fd);
        continue;
      }
      // Answers go out as headers then file chunks; without this, Nagle and the
      // peer's delayed acknowledgement add tens of milliseconds per answer.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      {
        std::lock_guard lock(server.mutex_);
        ++server.connections_;
      }
      Connection c;
      c.fd = fd;
      connections.push_back(std::move(c));
    }
  }

  void Read(Connection& c) {
    char buf[16 * 1024];
    while (true) {
      ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
      if (got > 0) {
        // A held connection ignores whatever else the client sends.
        if (!c.holding) c.in.append(buf, static_cast<std::size_t>(got));
        if (c.in.size() > kMaxBuffered) {
          Drop(c);  // a client that floods us with requests it never reads answers to
          return;
        }
        continue;
      }
      if (got == 0) {
        // The peer has finished sending. A client that half-closes after its
        // request still gets its answers; one that gives up on a held answer
        // is simply let go.
        c.peerDone = true;
        if (c.holding) {
          Drop(c);
          return;
        }
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      Drop(c);
      return;
    }
    Process(c);
  }

  void Write(Connection& c) {
    while (c.HasOutput()) {
      if (c.outSent == c.out.size()) {
        c.out.clear();
        c.outSent = 0;
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, c.fileLeft));
        c.out.resize(want);
        ssize_t got = ::pread(c.file, c.out.data(), want, static_cast<off_t>(c.fileOffset));
        if (got <= 0) {
          // The file shrank under us: the client sees a short body.
          Drop(c);
          return;
        }
        c.out.resize(static_cast<std::size_t>(got));
        if (c.invert)
          for (auto& ch : c.out) ch = static_cast<char>(~static_cast<unsigned char>(ch));
        c.fileOffset += static_cast<std::uint64_t>(got);
        c.fileLeft -= static_cast<std::uint64_t>(got);
      }
      ssize_t sent = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        Drop(c);
        return;
      }
      c.outSent += static_cast<std::size_t>(sent);
    }
    Finished(c);
  }

  // The queued response is out: close, hold, or go on with the next request.
  void Finished(Connection& c) {
    c.CloseFile();
    c.out.clear();
    c.outSent = 0;
    switch (c.after) {
      case After::Close:
        Drop(c);
        return;
      case After::Hold:
        c.holding = true;
        return;
      case After::NextRequest:
        c.busy = false;  // the caller goes on with Process
        return;
    }
  }

  // Parses and answers buffered requests one at a time (pipelined ones wait).
  void Process(Connection& c) {
    ProcessBuffered(c);
    // Nothing more can arrive, so once the answers are out there is nothing to do.
    if (c.fd >= 0 && c.peerDone && !c.busy) Drop(c);
  }

  void ProcessBuffered(Connection& c) {
    while (c.fd >= 0 && !c.busy) {
      if (c.discardIn > 0) {
        auto drop = static_cast<std::size_t>(std::min<std::uint64_t>(c.discardIn, c.in.size()));
        c.in.erase(0, drop);
        c.discardIn -= drop;
        if (c.discardIn > 0) return;
      }
      auto end = c.in.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (c.in.size() > kMaxHeaderBytes) SimpleResponse(c, 400, false, false);
        return;
      }
      std::string head = c.in.substr(0, end);
      c.in.erase(0, end + 4);
      HandleRequest(c, head);
      if (c.fd >= 0 && c.HasOutput()) Write(c);
      else if (c.fd >= 0 && c.busy && !c.holding) Finished(c);
    }
  }

  void Queue(Connection& c, int status, const std::string& type, std::uint64_t length, bool keepAlive,
             const std::string& extraHeaders = {}) {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    h += "Server: plumora-serve\r\n";
    if (BodyAllowed(status)) {
      h += "Content-Type: " + type + "\r\n";
      h += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    h += extraHeaders;
    h += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    h += "\r\n";
    c.out += h;
    c.busy = true;
    c.after = keepAlive ? After::NextRequest : After::Close;
  }

  void SimpleResponse(Connection& c, int status, bool keepAlive, bool head, const std::string& extra = {}) {
    std::string body = std::to_string(status) + " " + Reason(status) + "\n";
    if (!BodyAllowed(status)) body.clear();
    Queue(c, status, "text/plain", body.size(), keepAlive, extra);
    if (!head) c.out += body;
  }

  void HandleRequest(Connection& c, const std::string& head) {
    auto lineEnd = head.find("\r\n");
    std::string_view requestLine(head.data(), lineEnd == std::string::npos ? head.size() : lineEnd);
    auto sp1 = requestLine.find(' ');
    auto sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        requestLine.find(' ', sp2 + 1) != std::string_view::npos) {
      SimpleResponse(c, 400, false, false);
      return;
    }
    std::string method(requestLine.substr(0, sp1));
    std::string target(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    std::string_view version = requestLine.substr(sp2 + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
      SimpleResponse(c, 400, false, false);
      return;
    }

    bool keepAlive = version == "HTTP/1.1";
    std::uint64_t bodyLength = 0;
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      auto next = head.find("\r\n", pos);
      if (next == std::string::npos) next = head.size();
      std::string_view line(head.data() + pos, next - pos);
      pos = next + 2;
      auto colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        SimpleResponse(c, 400, false, false);
        return;
      }
      std::string name = ToLower(Trim(line.substr(0, colon)));
      std::string_view value = Trim(line.substr(colon + 1));
      if (name == "connection") {
        if (HasToken(value, "close")) keepAlive = false;
        else if (HasToken(value, "keep-alive")) keepAlive = true;
      } else if (name == "transfer-encoding") {
        // Nothing we serve takes a request body; chunked ones are not worth parsing.
        SimpleResponse(c, 400, false, false);
        return;
      } else if (name == "content-length") {
        if (value.empty() || value.size() > 12 || !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
          SimpleResponse(c, 400, false, false);
          return;
        }
        bodyLength = std::stoull(std::string(value));
      }
    }
    if (bodyLength > kMaxRequestBody) {
      SimpleResponse(c, 400, false, false);
      return;
    }
    c.discardIn = bodyLength;

    std::string path = target.substr(0, target.find_first_of("?#"));
    auto fault = server.TakeFault(path);
    if (server.options_.logRequests) Log::Info(method + " " + target);

    bool isHead = method == "HEAD";
    if (method != "GET" && !isHead) {
      SimpleResponse(c, 405, keepAlive, false, "Allow: GET, HEAD\r\n");
      return;
    }

    if (fault && fault->kind == Fault::Kind::Close) {
      Drop(c);
      return;
    }
    if (fault && fault->kind == Fault::Kind::Status) {
      SimpleResponse(c, fault->status, keepAlive, isHead);
      return;
    }
    if (fault && fault->kind == Fault::Kind::Stall && fault->silent) {
      StartHold(c, *fault);
      return;
    }

    ResolvedPath resolved = ResolveRequestPath(server.root_, target);
    if (resolved.status != 200) {
      SimpleResponse(c, resolved.status, keepAlive && resolved.status != 400, isHead);
      return;
    }
    int fd = ::open(resolved.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      SimpleResponse(c, 404, keepAlive, isHead);
      return;
    }
    auto size = static_cast<std::uint64_t>(st.st_size);
    Queue(c, 200, ContentTypeFor(resolved.decodedPath), size, keepAlive);
    if (isHead) {
      ::close(fd);
      return;
    }
    c.file = fd;
    c.fileOffset = 0;
    c.fileLeft = size;
    c.invert = false;  // a kept-alive connection's next answer is clean unless its own fault says otherwise
    if (!fault) return;
    switch (fault->kind) {
      case Fault::Kind::Truncate: {
        std::uint64_t send = fault->bodyBytes.value_or(size / 2);
        c.fileLeft = size == 0 ? 0 : std::min(send, size - 1);
        c.after = After::Close;
        break;
      }
      case Fault::Kind::Stall:
        c.fileLeft = std::min(fault->bodyBytes.value_or(size / 2), size);
        StartHold(c, *fault);
        break;
      case Fault::Kind::WrongBytes:
        c.invert = true;
        break;
      default:
        break;
    }
  }

  void StartHold(Connection& c, const Fault& fault) {
    c.busy = true;
    c.after = After::Hold;
    if (fault.hold.count() > 0) c.holdUntil = Clock::now() + fault.hold;
    // The deadline counts from when the sent part is out, near enough: tests
    // hold for seconds and send kilobytes.
  }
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

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(options_.port);
  int rc = ::getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error_ = "cannot resolve " + options_.host + ": " + ::gai_strerror(rc);
    Log::Error("Content server: " + error_);
    return false;
  }
  int fd = -1;
  std::string lastError = "no address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 64) == 0) break;
    lastError = std::strerror(errno);
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    error_ = "cannot listen on " + options_.host + ":" + service + ": " + lastError;
    Log::Error("Content server: " + error_);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  std::uint16_t port = bound.ss_family == AF_INET6
                           ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                           : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  started_ = true;
  listenFd_ = fd;
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  port_ = port;
  running_ = true;
  loop_ = std::make_unique<Loop>(*this);
  thread_ = std::thread([this] { loop_->Run(); });
  return true;
}

void ContentServer::Stop() {
  if (!started_) return;
  if (running_.exchange(false)) {
    char b = 1;
    [[maybe_unused]] auto w = ::write(wakeWrite_, &b, 1);
  }
  if (thread_.joinable()) thread_.join();
  loop_.reset();
  for (int* fd : {&listenFd_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string ContentServer::BaseUrl() const {
  bool v6 = options_.host.find(':') != std::string::npos;
  std::string host = v6 ? "[" + options_.host + "]" : options_.host;
  return "http://" + host + ":" + std::to_string(port());
}

void ContentServer::SetFault(const std::string& path, Fault fault, int times) {
  std::lock_guard lock(mutex_);
  if (times == 0) {
    rules_.erase(path);
    return;
  }
  rules_[path] = Rule{fault, times};
}

void ContentServer::ClearFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  rules_.erase(path);
}

void ContentServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<Fault> ContentServer::TakeFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  ++counts_[path];
  ++total_;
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
  return connections_;
}

void ContentServer::ResetCounts() {
  std::lock_guard lock(mutex_);
  counts_.clear();
  total_ = 0;
  connections_ = 0;
}

}  // namespace plumora
