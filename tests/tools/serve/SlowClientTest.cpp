// Slow and hostile clients against the content server: however many idle,
// half-sent or trickling connections it holds, a normal client is answered
// within a second; one address cannot take every connection; a head that
// never ends costs a bounded amount of memory.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/testkit/TempDir.h"
#include "tests/tools/serve/HostileLoad.h"
#include "tests/tools/serve/RawHttp.h"
#include "tools/serve/ContentServer.h"

namespace plumora {
namespace {

using namespace std::chrono_literals;
using loadtest::Kind;

const std::string kManifest = "ManifestFileVersion: 0\nCRC: 12\n";

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void WriteContent(const std::filesystem::path& root) {
  WriteFile(root / "gamesetting.manifest", kManifest);
  WriteFile(root / "stage" / "version", "version:7\n");
}

// A blocking connection to the server on 127.0.0.1 from `source` (host order).
int Dial(std::uint16_t port, std::uint32_t source) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(source);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the server has closed `fd` (or reset it) within `wait`.
bool ClosedByServer(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// The load the issue was found with: 512 idle connections, 512 half-sent
// heads and a 600-connection slowloris, each closed connection opened again
// at once, while a normal client asks for a manifest ten times a second on a
// fresh connection every time. Every one of its answers comes within a
// second, and no attacking connection outlives the head deadline by much.
TEST(SlowClients, ANormalClientIsAnsweredWithinASecondThroughout) {
  const rlim_t fds = loadtest::RaiseOpenFileLimit();
  if (fds < loadtest::kStandardAttackFds)
    GTEST_SKIP() << "the load needs " << loadtest::kStandardAttackFds
                 << " open files in this process; the hard limit (ulimit -Hn) allows only " << fds;
  testkit::TempDir temp;
  WriteContent(temp.path());
  ServerOptions options{temp.path(), "127.0.0.1", 0, false};
  const auto deadline = 1500ms;
  options.headDeadline = deadline;
  ContentServer server(options);
  ASSERT_TRUE(server.Start()) << server.error();

  loadtest::NormalClient normal(server.port(), "/gamesetting.manifest", kManifest, 100ms, 3000ms);
  normal.Start();
  loadtest::HostileLoad load(server.port(), loadtest::StandardAttack(), 200ms);
  load.Open(500ms);
  load.RunFor(3500ms);
  normal.Stop();

  // The load was there to the end.
  for (const auto& group : loadtest::StandardAttack())
    EXPECT_GE(load.Connected(group.kind), static_cast<std::size_t>(group.count) / 2)
        << "attackers of kind " << static_cast<int>(group.kind) << " still connected";

  auto samples = normal.Samples();
  ASSERT_GE(samples.size(), 20u);
  std::chrono::milliseconds slowest{0};
  for (const auto& s : samples) {
    EXPECT_TRUE(s.served) << "a normal request went unanswered after " << s.took.count() << " ms";
    slowest = std::max(slowest, s.took);
  }
  EXPECT_LT(slowest, 1000ms) << "the slowest of " << samples.size() << " normal requests";
  std::printf("normal requests: %zu, slowest %lld ms; closed by the server: idle %zu, half-sent %zu, slowloris %zu\n",
              samples.size(), static_cast<long long>(slowest.count()), load.ClosedByServer(Kind::Idle),
              load.ClosedByServer(Kind::HalfSent), load.ClosedByServer(Kind::Slowloris));

  // However steadily a head trickles in, it is closed at its deadline; so
  // are idle and half-sent connections (before their silence would close them).
  const auto longest = deadline + 1000ms;
  for (Kind kind : {Kind::Idle, Kind::HalfSent, Kind::Slowloris}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_GT(load.ClosedByServer(kind), 0u);
    EXPECT_LT(load.LongestClosedLife(kind), longest);
    EXPECT_LT(load.LongestOpenLife(kind), longest);
  }
}

// One address gets no more than its share of connections; the ones past it
// are closed at once, and other addresses are served meanwhile.
TEST(SlowClients, OneAddressCannotTakeMoreThanItsConnections) {
  testkit::TempDir temp;
  WriteContent(temp.path());
  ServerOptions options{temp.path(), "127.0.0.1", 0, false};
  options.connectionsPerAddress = 16;
  ContentServer server(options);
  ASSERT_TRUE(server.Start()) << server.error();

  const std::uint32_t flood = 0x7f000005;  // 127.0.0.5
  std::vector<int> fds;
  for (int i = 0; i < 40; ++i) fds.push_back(Dial(server.port(), flood));
  std::this_thread::sleep_for(300ms);
  int closed = 0, open = 0;
  for (int fd : fds) {
    if (fd < 0 || ClosedByServer(fd, 0ms))
      ++closed;
    else
      ++open;
  }
  EXPECT_EQ(open, 16);
  EXPECT_EQ(closed, 24);

  // One more from the same address is turned away, one from another is served.
  int extra = Dial(server.port(), flood);
  EXPECT_TRUE(extra < 0 || ClosedByServer(extra, 1000ms));
  int other = Dial(server.port(), 0x7f000006);
  ASSERT_GE(other, 0);
  const std::string get = rawhttp::Get("/stage/version");
  ASSERT_EQ(::send(other, get.data(), get.size(), MSG_NOSIGNAL), static_cast<ssize_t>(get.size()));
  pollfd p{other, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1) << "another address is answered";
  char buf[512];
  ssize_t n = ::recv(other, buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind("HTTP/1.1 200", 0), 0u);
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  if (extra >= 0) ::close(extra);
  ::close(other);
}

// A body trickled in after a complete head is held to the same deadline.
TEST(SlowClients, ATrickledBodyRunsIntoTheDeadline) {
  testkit::TempDir temp;
  WriteContent(temp.path());
  ServerOptions options{temp.path(), "127.0.0.1", 0, false};
  options.headDeadline = 1000ms;
  ContentServer server(options);
  ASSERT_TRUE(server.Start()) << server.error();
  rawhttp::RawConnection c(server.port());
  c.Send("POST /stage/version HTTP/1.1\r\nHost: a\r\nContent-Length: 100000\r\n\r\n");
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < 3s) {
    c.Send("x");
    closed = c.WaitClosed(200ms);
  }
  EXPECT_TRUE(closed) << "a body a byte every 200 ms is still taken after 3 s";
}

// Four million header lines: the head stops at the connection's memory
// budget, refused (431) or closed long before the client has sent them all,
// and the server goes on serving.
TEST(SlowClients, AHeadOfMillionsOfHeadersIsRefusedEarly) {
  testkit::TempDir temp;
  WriteContent(temp.path());
  ContentServer server(ServerOptions{temp.path(), "127.0.0.1", 0, false});
  ASSERT_TRUE(server.Start()) << server.error();

  int fd = Dial(server.port(), 0x7f000001);
  ASSERT_GE(fd, 0);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::string start = "GET /stage/version HTTP/1.1\r\nHost: a\r\n";
  std::string block;
  for (int i = 0; i < 10000; ++i) block += "X: a\r\n";
  const std::uint64_t total = start.size() + 400ull * block.size();  // 4,000,000 headers
  std::uint64_t sent = 0;
  std::string answer;
  bool ended = false;  // the server closed or reset the connection
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!ended && answer.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
    if (sent < total) {
      const std::string& piece = sent < start.size() ? start : block;
      std::size_t from = sent < start.size() ? sent : (sent - start.size()) % block.size();
      ssize_t w = ::send(fd, piece.data() + from, piece.size() - from, MSG_NOSIGNAL);
      if (w > 0) sent += static_cast<std::uint64_t>(w);
      if (w < 0 && errno != EAGAIN) ended = true;
    }
    pollfd p{fd, static_cast<short>(POLLIN | (sent < total ? POLLOUT : 0)), 0};
    ::poll(&p, 1, 100);
    char buf[4096];
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r > 0) answer.append(buf, static_cast<std::size_t>(r));
    if (r == 0 || (r < 0 && errno != EAGAIN)) ended = true;
  }
  ::close(fd);
  ASSERT_TRUE(ended || !answer.empty()) << "no refusal after " << sent << " bytes of headers";
  if (!answer.empty()) EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer.substr(0, 80);
  EXPECT_LT(sent, total) << "the whole head was taken in";

  rawhttp::RawConnection after(server.port());
  after.Send(rawhttp::Get("/stage/version"));
  auto r = after.Read(false, 2000ms);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "version:7\n");
}

}  // namespace
}  // namespace plumora
