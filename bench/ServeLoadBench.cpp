// The content server under slow and hostile clients, as its load test runs
// them, with figures instead of pass or fail:
//   bench_serve_load [seconds]     (default 10)
// 1. 512 idle connections, 512 half-sent heads and a 600-connection slowloris
//    (from 127.0.0.2-4, each closed connection opened again at once) while a
//    normal client on 127.0.0.1 asks for a manifest every 100 ms on a fresh
//    connection: its latencies (connect to last byte; 5 s without a whole
//    answer counts as a failure).
// 2. One client sending a head of 4,000,000 header lines: how much of it got
//    out before the server closed the connection (socket buffers included),
//    what it answered, and the process's resident memory before and after
//    (the server runs in this process).
// The server runs with its default options, so the same file builds against
// older versions of the server for a side-by-side figure.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/serve/HostileLoad.h"
#include "tests/tools/serve/RawHttp.h"
#include "tools/serve/ContentServer.h"

using namespace plumora;
using namespace std::chrono_literals;

namespace {

long ResidentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

void Latencies(std::vector<loadtest::NormalClient::Sample> samples) {
  std::size_t failed = 0;
  std::vector<long long> ms;
  for (const auto& s : samples) {
    if (!s.served) ++failed;
    ms.push_back(s.took.count());
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms.empty() ? -1 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
  std::size_t overSecond = static_cast<std::size_t>(std::count_if(ms.begin(), ms.end(), [](long long v) { return v >= 1000; }));
  std::printf("normal client: %zu requests, %zu not served, %zu took 1 s or more; median %lld ms, p90 %lld ms, max %lld ms\n",
              ms.size(), failed, overSecond, at(0.5), at(0.9), ms.empty() ? -1 : ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const rlim_t fds = loadtest::RaiseOpenFileLimit();
  if (fds < loadtest::kStandardAttackFds) {
    std::fprintf(stderr, "bench_serve_load: needs %llu open files, the hard limit allows %llu\n",
                 static_cast<unsigned long long>(loadtest::kStandardAttackFds), static_cast<unsigned long long>(fds));
    return 1;
  }
  char folder[] = "/tmp/plumora-serve-load-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::filesystem::path root = folder;
  const std::string manifest = "ManifestFileVersion: 0\nCRC: 12\n";
  std::filesystem::create_directories(root / "stage");
  std::ofstream(root / "gamesetting.manifest") << manifest;
  std::ofstream(root / "stage" / "version") << "version:7\n";

  {
    // First, so that the peak resident size is this part's own.
    ContentServer server(ServerOptions{root, "127.0.0.1", 0, false});
    if (!server.Start()) return 1;
    const long before = ResidentKb("VmRSS:");
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 1;
    const std::string start = "GET /stage/version HTTP/1.1\r\nHost: a\r\n";
    std::string block;
    for (int i = 0; i < 10000; ++i) block += "X: a\r\n";
    std::uint64_t sent = 0;
    bool ended = false;
    std::string answer;
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 400 && !ended; ++i) {
      std::size_t at = 0;
      while (at < block.size()) {
        ssize_t w = ::send(fd, block.data() + at, block.size() - at, MSG_NOSIGNAL);
        if (w <= 0) {
          ended = true;
          break;
        }
        at += static_cast<std::size_t>(w);
      }
      sent += at;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) == 1) {
      char buf[256];
      ssize_t r = ::recv(fd, buf, sizeof buf, 0);
      if (r > 0) answer.assign(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    const long after = ResidentKb("VmRSS:");
    const long peak = ResidentKb("VmHWM:");
    answer = answer.substr(0, answer.find("\r\n"));
    std::printf("4,000,000 headers: %llu of %zu bytes sent before %s; answer \"%s\"; resident %ld MB before, %ld MB after, peak %ld MB\n",
                static_cast<unsigned long long>(sent), start.size() + 400 * block.size(),
                ended ? "the server closed the connection" : "the end", answer.c_str(), before / 1024, after / 1024,
                peak / 1024);
  }

  {
    ContentServer server(ServerOptions{root, "127.0.0.1", 0, false});
    if (!server.Start()) return 1;
    std::printf("load: 512 idle + 512 half-sent + 600 slowloris for %d s\n", seconds);
    loadtest::NormalClient normal(server.port(), "/gamesetting.manifest", manifest, 100ms, 5000ms);
    normal.Start();
    loadtest::HostileLoad load(server.port(), loadtest::StandardAttack(), 200ms);
    load.Open(500ms);
    load.RunFor(std::chrono::seconds(seconds));
    std::printf("attackers connected at the end: idle %zu, half-sent %zu, slowloris %zu; closed by the server: %zu, %zu, %zu\n",
                load.Connected(loadtest::Kind::Idle), load.Connected(loadtest::Kind::HalfSent),
                load.Connected(loadtest::Kind::Slowloris), load.ClosedByServer(loadtest::Kind::Idle),
                load.ClosedByServer(loadtest::Kind::HalfSent), load.ClosedByServer(loadtest::Kind::Slowloris));
    normal.Stop();
    Latencies(normal.Samples());
  }

  std::filesystem::remove_all(root);
  return 0;
}
