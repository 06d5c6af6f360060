// plumora-serve: serves a content folder over HTTP until SIGINT or SIGTERM.

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "tools/serve/ContentServer.h"

namespace {

// Why `host`:`port` cannot be listened on, as the system says it (the server
// library only says that it cannot): a port in use, an address that is not
// this machine's, a port below 1024 without the right. Empty when a bind
// succeeds now, or the address cannot even be read.
std::string WhyNoListen(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) return ::gai_strerror(rc);
  std::string why;
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bool bound = ::bind(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!bound) why = std::strerror(errno);
    ::close(fd);
    if (bound) {
      why.clear();
      break;
    }
  }
  ::freeaddrinfo(found);
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  plumora::ServerOptions options;
  options.logRequests = true;
  bool haveRoot = false;
  plumora::CommandLine flags("plumora-serve", "plumora-serve --root DIR [--host H] [--port N] [--quiet]",
                             "  Serves DIR over HTTP (GET and HEAD) until interrupted.");
  flags.Value("--root", "DIR", "folder to serve (required)", "a folder", [&](const std::string& v) {
    options.root = v;
    haveRoot = true;
    return !v.empty();
  });
  flags.Value("--host", "H", "address to listen on (default 127.0.0.1)", "an address", [&](const std::string& v) {
    options.host = v;
    return !v.empty();
  });
  flags.Value("--port", "N", "port to listen on (default 0: any free port)", "a number from 0 to 65535",
              [&](const std::string& v) {
                char* end = nullptr;
                long port = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || port < 0 || port > 65535) return false;
                options.port = static_cast<std::uint16_t>(port);
                return true;
              });
  flags.Switch("--quiet", "no line per request", [&] { options.logRequests = false; });
  if (auto status = flags.Parse(std::vector<std::string>(argv + 1, argv + argc))) return *status;
  if (!haveRoot) return flags.Refuse("--root DIR is required: the folder to serve (see --help)");

  // A shell starts background jobs with SIGINT ignored, and an ignored signal
  // never reaches sigwait, so give both signals a handler first. They are then
  // blocked before the serving thread exists, so only sigwait below sees them.
  std::signal(SIGINT, [](int) {});
  std::signal(SIGTERM, [](int) {});
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  plumora::ContentServer server(options);
  // The server logs why it cannot start, and so does this line: say it once.
  plumora::Log::SetStderr(false);
  bool started = server.Start();
  plumora::Log::SetStderr(true);
  if (!started) {
    std::string error = server.error();
    if (error.rfind("cannot listen", 0) == 0 && error.find(": ", 13) == std::string::npos)
      if (std::string why = WhyNoListen(options.host, options.port); !why.empty()) error += ": " + why;
    std::fprintf(stderr, "plumora-serve: %s\n", error.c_str());
    return 1;
  }
  std::printf("Serving %s at %s/\n", options.root.string().c_str(), server.BaseUrl().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
