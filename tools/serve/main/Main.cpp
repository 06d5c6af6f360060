// plumora-serve: serves a content folder over HTTP until SIGINT or SIGTERM.

#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "tools/serve/ContentServer.h"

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

  // Every connection is a descriptor: allow as many as the system lets this
  // process have, so that the server's own connection limits are the ones
  // that turn clients away.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  plumora::ContentServer server(options);
  // The server logs why it cannot start, and so does this line: say it once.
  plumora::Log::SetStderr(false);
  bool started = server.Start();
  plumora::Log::SetStderr(true);
  if (!started) {
    std::fprintf(stderr, "plumora-serve: %s\n", server.error().c_str());
    return 1;
  }
  std::printf("Serving %s at %s/\n", options.root.string().c_str(), server.BaseUrl().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
