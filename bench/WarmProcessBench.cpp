// A warm start of the whole program, from launch to the main menu shown,
// against the floor the sequence cannot avoid (bench_warm_floor: process
// start and GL set-up, the four manifest requests, the transition's fixed
// half second, one frame). Both run as fresh processes, offscreen, against one
// loopback content server, alternating game and floor.
//   bench_warm_process [rounds]      (the demo content the build packed)
// "Shown": the script waits for the menu's canvas and the request for the
// first stage's cover, draws one more frame and quits; the time ends when the
// process has exited (the floor's includes its exit too).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tools/serve/ContentServer.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace plumora;

namespace {

// Runs the command, \returns its wall time in ms, or -1 when it failed.
double Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

std::string Range(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char text[80];
  std::snprintf(text, sizeof text, "median %7.1f ms (range %.1f - %.1f)", v[v.size() / 2], v.front(), v.back());
  return text;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("PLUMORA_RESOURCES_DIR", PLUMORA_SOURCE_DIR "/resources", 1);
  Log::SetStderr(false);
  fs::path temp = fs::temp_directory_path() / ("plumora-warm-process-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  ContentServer server(ServerOptions{PLUMORA_SERVED_DIR, "127.0.0.1", 0, false});
  if (!server.Start()) {
    std::fprintf(stderr, "server: %s\n", server.error().c_str());
    return 1;
  }
  std::string address = server.BaseUrl() + "/plumora-4";
  std::ofstream(temp / "settings.json") << "{}";
  std::ofstream(temp / "cold.txt") << "timeout 120\nwaitfor Continue\npress Continue\nwaitfor MainMenuCanvas\n"
                                      "waitlog CallReload\nwait 1 frames\nquit\n";
  std::ofstream(temp / "warm.txt") << "timeout 60\nwaitfor MainMenuCanvas\nwaitlog CallReload\nwait 1 frames\nquit\n";
  auto game = [&](const char* script) {
    return Run({PLUMORA_GAME, "--settings", (temp / "settings.json").string(), "--content-address", address,
                "--data-folder", (temp / "data").string(), "--cache-folder", (temp / "cache").string(),
                "--pictures-folder", (temp / "pictures").string(), "--log-file", (temp / "plumora.log").string(),
                "--script", (temp / script).string()});
  };
  if (game("cold.txt") < 0) {
    std::fprintf(stderr, "the first (cold) start failed; see %s\n", (temp / "plumora.log").c_str());
    return 1;
  }
  std::vector<double> warm, floor;
  for (int i = 0; i < rounds; ++i) {
    double g = game("warm.txt"), f = Run({PLUMORA_FLOOR, address});
    if (g < 0 || f < 0) {
      std::fprintf(stderr, "a run failed (game %.0f, floor %.0f); see %s\n", g, f, (temp / "plumora.log").c_str());
      return 1;
    }
    warm.push_back(g);
    floor.push_back(f);
  }
  std::printf("warm start of the whole program, %d rounds, alternating:\n", rounds);
  std::printf("  launch to the menu shown, exited  %s\n", Range(warm).c_str());
  std::printf("  floor (start, GL, 4 manifests, 0.5 s, one frame, exit) %s\n", Range(floor).c_str());
  std::printf("  ratio of medians %.2f\n", Median(warm) / Median(floor));
  server.Stop();
  std::error_code ec;
  fs::remove_all(temp, ec);
  return 0;
}
