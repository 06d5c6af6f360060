#pragma once
// Hostile clients against a content server, all on one thread with epoll:
// connections that send nothing, connections that send half a request head
// and stop, and a slowloris (a head trickled in a byte at a time, never
// finished). A connection the server closes is opened again at once in its
// place, so the load holds for as long as it runs. Each group comes from a
// loopback address of its own (all of 127.0.0.0/8 is this machine on Linux).
// Used by the content server's load test and by bench_serve_load, which runs
// the same load against older servers.
//
// \threadsafety one thread: the one that made it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/serve/RawHttp.h"

namespace plumora::loadtest {

using Clock = std::chrono::steady_clock;

enum class Kind { Idle, HalfSent, Slowloris };

struct Group {
  Kind kind;
  int count;
  std::uint32_t source;  // IPv4 source address, host order (0x7f000002 is 127.0.0.2)
};

// The usual attack: 512 idle, 512 half-sent heads, a 600-connection slowloris,
// from 127.0.0.2, .3 and .4.
inline std::vector<Group> StandardAttack() {
  return {{Kind::Idle, 512, 0x7f000002}, {Kind::HalfSent, 512, 0x7f000003}, {Kind::Slowloris, 600, 0x7f000004}};
}

// File descriptors the standard attack needs in one process that also runs
// the server: both ends of every connection and some to spare.
constexpr rlim_t kStandardAttackFds = 2 * (512 + 512 + 600) + 200;

// Raises the soft limit on open files to the hard limit. \returns the soft
// limit now in force.
inline rlim_t RaiseOpenFileLimit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 0;
  if (r.rlim_cur < r.rlim_max) {
    rlimit raised = r;
    raised.rlim_cur = r.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
  }
  return r.rlim_cur;
}

class HostileLoad {
 public:
  HostileLoad(std::uint16_t port, std::vector<Group> groups,
              std::chrono::milliseconds trickleEvery = std::chrono::milliseconds(200))
      : port_(port), groups_(std::move(groups)), trickleEvery_(trickleEvery) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t g = 0; g < groups_.size(); ++g)
      for (int i = 0; i < groups_[g].count; ++i) {
        auto c = std::make_unique<Conn>();
        c->group = g;
        c->index = conns_.size();
        conns_.push_back(std::move(c));
      }
  }
  ~HostileLoad() {
    for (auto& c : conns_)
      if (c->fd >= 0) ::close(c->fd);
    if (epoll_ >= 0) ::close(epoll_);
  }
  HostileLoad(const HostileLoad&) = delete;
  HostileLoad& operator=(const HostileLoad&) = delete;

  // Opens the connections over `spread`, sending and noticing closes meanwhile.
  void Open(std::chrono::milliseconds spread) {
    const auto start = Clock::now();
    std::size_t next = 0;
    while (next < conns_.size()) {
      auto due = static_cast<std::size_t>(conns_.size() * (Clock::now() - start) / std::max(spread, std::chrono::milliseconds(1)));
      for (; next < conns_.size() && next <= due; ++next) {
        conns_[next]->active = true;
        Connect(*conns_[next]);
      }
      Step(std::chrono::milliseconds(2));
    }
  }

  // Keeps the load up for `duration`.
  void RunFor(std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) Step(std::chrono::milliseconds(5));
  }

  // Connections of `kind` open now (connected, not closed by the server).
  std::size_t Connected(Kind kind) const {
    return static_cast<std::size_t>(std::count_if(conns_.begin(), conns_.end(), [&](const auto& c) {
      return c->fd >= 0 && c->connected && groups_[c->group].kind == kind;
    }));
  }
  // Connections of `kind` the server has closed so far.
  std::size_t ClosedByServer(Kind kind) const { return closed_[static_cast<int>(kind)]; }
  // The longest any connection of `kind` was held open by the server before
  // it closed it, and the longest one still open has been.
  std::chrono::milliseconds LongestClosedLife(Kind kind) const { return longestClosed_[static_cast<int>(kind)]; }
  std::chrono::milliseconds LongestOpenLife(Kind kind) const {
    std::chrono::milliseconds longest{0};
    const auto now = Clock::now();
    for (const auto& c : conns_)
      if (c->fd >= 0 && c->connected && groups_[c->group].kind == kind)
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - c->opened));
    return longest;
  }
  // Connection attempts that failed (refused, reset before they were connected).
  std::size_t FailedConnects() const { return failed_; }

 private:
  struct Conn {
    std::size_t group = 0;
    std::size_t index = 0;
    bool active = false;  // opened once; from then on kept open
    int fd = -1;
    bool connected = false;
    std::size_t sent = 0;  // bytes of the head sent
    Clock::time_point opened, nextByte;
  };

  static constexpr const char* kRequestLine = "GET /stage/version HTTP/1.1\r\nHost: a\r\n";
  static constexpr const char* kHalfHead = "GET /stage/version HTTP/1.1\r\nHo";
  static constexpr const char* kTrickle = "X-a: b\r\n";  // a header line, over and over, never the blank line

  void Connect(Conn& c) {
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.fd < 0) {
      ++failed_;
      return;
    }
    int one = 1;
    ::setsockopt(c.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(groups_[c.group].source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    c.connected = false;
    c.sent = 0;
    c.opened = Clock::now();
    // Each connection trickles on its own beat, spread over the interval.
    c.nextByte = c.opened + trickleEvery_ * static_cast<int>(c.index % 97) / 97;
    if (::bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
      Drop(c, false);
      ++failed_;
      return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    ev.data.ptr = &c;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
  }

  void Drop(Conn& c, bool byServer) {
    if (byServer) {
      int k = static_cast<int>(groups_[c.group].kind);
      ++closed_[k];
      longestClosed_[k] = std::max(longestClosed_[k], std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.opened));
    }
    ::close(c.fd);
    c.fd = -1;
    c.connected = false;
  }

  void SendSome(Conn& c, const char* text, std::size_t upTo) {
    std::size_t n = std::strlen(text);
    while (c.sent < std::min(upTo, n)) {
      ssize_t w = ::send(c.fd, text + c.sent, std::min(upTo, n) - c.sent, MSG_NOSIGNAL);
      if (w <= 0) return;
      c.sent += static_cast<std::size_t>(w);
    }
  }

  void Step(std::chrono::milliseconds wait) {
    epoll_event events[256];
    int n = ::epoll_wait(epoll_, events, 256, static_cast<int>(wait.count()));
    for (int i = 0; i < n; ++i) {
      Conn& c = *static_cast<Conn*>(events[i].data.ptr);
      if (c.fd < 0) continue;
      if (!c.connected) {
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0 || (events[i].events & (EPOLLERR | EPOLLHUP))) {
          Drop(c, false);
          ++failed_;
          continue;
        }
        if (events[i].events & EPOLLOUT) {
          c.connected = true;
          epoll_event ev{};
          ev.events = EPOLLIN | EPOLLRDHUP;
          ev.data.ptr = &c;
          ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
          Kind kind = groups_[c.group].kind;
          if (kind == Kind::HalfSent) SendSome(c, kHalfHead, std::string::npos);
          if (kind == Kind::Slowloris) SendSome(c, kRequestLine, std::string::npos);
        }
      }
      if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) {
        char buf[4096];
        ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) Drop(c, c.connected);
      }
    }
    const auto now = Clock::now();
    // The slowloris: one more byte of the endless head, each on its beat.
    const std::size_t lineLength = std::strlen(kRequestLine);
    for (auto& c : conns_) {
      if (c->fd < 0 || !c->connected || groups_[c->group].kind != Kind::Slowloris || now < c->nextByte) continue;
      std::size_t at = c->sent >= lineLength ? (c->sent - lineLength) % std::strlen(kTrickle) : 0;
      if (::send(c->fd, kTrickle + at, 1, MSG_NOSIGNAL) == 1) ++c->sent;
      c->nextByte = now + trickleEvery_;
    }
    // Closed ones come back, a bounded number per step so that a wave of
    // closes does not become a wave of connects all at once.
    int reopened = 0;
    for (auto& c : conns_)
      if (c->active && c->fd < 0 && reopened < 64) {
        Connect(*c);
        ++reopened;
      }
  }

  std::uint16_t port_;
  std::vector<Group> groups_;
  std::chrono::milliseconds trickleEvery_;
  int epoll_ = -1;
  std::vector<std::unique_ptr<Conn>> conns_;
  std::size_t closed_[3] = {0, 0, 0};
  std::chrono::milliseconds longestClosed_[3] = {};
  std::size_t failed_ = 0;
};

// A well-behaved client on its own thread: every `every` a fresh connection
// from 127.0.0.1 and one GET of `target`, timed from the connect to the last
// byte of the answer. A sample that gets no whole 200 within `timeout` counts
// as a failure with the time it waited.
class NormalClient {
 public:
  struct Sample {
    std::chrono::milliseconds took;
    bool served;
  };

  NormalClient(std::uint16_t port, std::string target, std::string expectBody,
               std::chrono::milliseconds every = std::chrono::milliseconds(100),
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
      : port_(port), target_(std::move(target)), expect_(std::move(expectBody)), every_(every), timeout_(timeout) {}
  ~NormalClient() { Stop(); }

  void Start() {
    thread_ = std::thread([this] {
      while (!stop_) {
        auto start = Clock::now();
        bool served = false;
        {
          rawhttp::RawConnection c(port_);
          if (c.connected()) {
            c.Send(rawhttp::Get(target_));
            auto r = c.Read(false, timeout_);
            served = r && r->status == 200 && r->complete && r->body == expect_;
          }
        }
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        {
          std::lock_guard lock(mutex_);
          samples_.push_back({took, served});
        }
        auto next = start + every_;
        while (!stop_ && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Sample> Samples() const {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  // Forgets the samples so far (those taken while the load was still being set up).
  void Reset() {
    std::lock_guard lock(mutex_);
    samples_.clear();
  }

 private:
  std::uint16_t port_;
  std::string target_, expect_;
  std::chrono::milliseconds every_, timeout_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Sample> samples_;
};

}  // namespace plumora::loadtest
