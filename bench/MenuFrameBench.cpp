// Main-thread time per frame of the real main menu, offscreen, on the packed
// demo content: the start scene runs to "MainMenu" (its continue dialog
// answered), the menu settles, and then every frame is drawn, as a scripted
// run draws them. Prints the medians of the main thread's CPU time and of the
// wall time (each frame finished with glFinish) over the measured frames,
// and the same for a player's run, where a frame that looks like the last one
// is not drawn.
//
//   bench_menu_frame [frames]     (SDL_VIDEODRIVER defaults to offscreen)

#include <GLES2/gl2.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "engine/platform/Platform.h"
#include "scenes/Scenes.h"
#include "tools/serve/ContentServer.h"
#include "widgets/Warning.h"

namespace fs = std::filesystem;
using namespace plumora;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Times {
  double cpu = 0, wall = 0;
};

// Starts the game over the folders, reaches the menu, lets it settle, then times `frames` frames.
Times MenuFrames(const fs::path& temp, const std::string& address, const fs::path& resources, int frames,
                 bool skipUnchanged) {
  Preferences prefs(temp / "data" / "preferences.json");
  BundleCache cache(temp / "cache");
  Resources builtIn(resources);
  World world;
  auto http = std::make_unique<HttpClient>(world.mainQueue());
  BundleFetch fetch(*http, cache, world.mainQueue());
  IoServices::Install({&prefs, &cache, http.get(), &fetch, &builtIn});
  PlatformOptions o;
  o.vsync = false;
  o.skipUnchangedFrames = skipUnchanged;
  Platform platform(o);
  if (!platform.Open()) {
    std::fprintf(stderr, "no GL ES 2 context: %s\n", platform.error().c_str());
    std::exit(1);
  }
  world.SetPlatform(&platform);
  RegisterScenes(world, SceneConfig{address});
  world.LoadScene(kStartScene);
  while (world.sceneName() != kMainMenuScene) {
    world.Frame();
    if (world.FindActive("ContinuePanel") && Warning::Instance) Warning::Instance->DoAction();
  }
  // The transition cover fades out and the covers load.
  auto settle = WallMs() + 3000;
  while (WallMs() < settle) world.Frame();
  std::vector<double> cpu, wall;
  for (int f = 0; f < frames; ++f) {
    double c0 = ThreadMs(), w0 = WallMs();
    world.Frame();
    glFinish();
    cpu.push_back(ThreadMs() - c0);
    wall.push_back(WallMs() - w0);
  }
  world.SetPlatform(nullptr);
  world.SendQuit();
  http.reset();
  IoServices::Uninstall();
  return {Median(cpu), Median(wall)};
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetStderr(false);
  fs::path temp = fs::temp_directory_path() / ("plumora-menu-frame-" + std::to_string(::getpid()));
  ContentServer server(ServerOptions{PLUMORA_SERVED_DIR, "127.0.0.1", 0, false});
  if (!server.Start()) return 1;
  std::string address = server.BaseUrl() + "/plumora-4";
  fs::path resources = fs::path(PLUMORA_SOURCE_DIR) / "resources";
  Times every = MenuFrames(temp, address, resources, frames, false);
  Times player = MenuFrames(temp, address, resources, frames, true);
  std::printf("main menu, 540x960 offscreen, %d frames (medians):\n", frames);
  std::printf("  every frame drawn:        main thread %.3f ms CPU, %.3f ms wall\n", every.cpu, every.wall);
  std::printf("  unchanged frames skipped: main thread %.3f ms CPU, %.3f ms wall\n", player.cpu, player.wall);
  server.Stop();
  fs::remove_all(temp);
  return 0;
}
