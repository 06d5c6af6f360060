// plumora-serve: serves a content folder over HTTP until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "tools/serve/ContentServer.h"

namespace {

void Usage(std::FILE* to) {
  std::fputs(
      "usage: plumora-serve --root DIR [--host H] [--port N] [--quiet]\n"
      "  Serves DIR over HTTP (GET and HEAD) until interrupted.\n"
      "  --root DIR   folder to serve (required)\n"
      "  --host H     address to listen on (default 127.0.0.1)\n"
      "  --port N     port to listen on (default 0: any free port)\n"
      "  --quiet      no line per request\n"
      "  --help       this text\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  plumora::ServerOptions options;
  options.logRequests = true;
  bool haveRoot = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "plumora-serve: %s needs a value (see --help)\n", flag);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--root") {
      options.root = value("--root");
      haveRoot = true;
    } else if (arg == "--host") {
      options.host = value("--host");
    } else if (arg == "--port") {
      std::string text = value("--port");
      char* end = nullptr;
      long port = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "plumora-serve: bad port '%s' (a number from 0 to 65535)\n", text.c_str());
        return 2;
      }
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--quiet") {
      options.logRequests = false;
    } else {
      std::fprintf(stderr, "plumora-serve: unknown argument '%s' (see --help)\n", argv[i]);
      return 2;
    }
  }
  if (!haveRoot) {
    std::fputs("plumora-serve: --root DIR is required: the folder to serve (see --help)\n", stderr);
    return 2;
  }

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
