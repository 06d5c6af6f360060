// Main-thread time per frame of the real main menu, offscreen, on the packed
// demo content: the start scene runs to "MainMenu" (its continue dialog
// answered), the menu settles, and then every frame is drawn, as a scripted
// run draws them. Prints the medians of the main thread's CPU time and of the
// wall time (each frame finished with glFinish) over the measured frames,
// and the same for a player's run, where a frame that looks like the last one
// is not drawn.
//
//   bench_menu_frame [frames]     (SDL_VIDEODRIVER defaults to offscreen)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/BenchKit.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "scenes/Scenes.h"
#include "tools/serve/ContentServer.h"

namespace fs = std::filesystem;
using namespace plumora;
using namespace plumora::bench;

namespace {

struct Times {
  double cpu = 0, wall = 0;
};

// Starts the game over the folders, reaches the menu, lets it settle, then times `frames` frames.
Times MenuFrames(const fs::path& temp, const std::string& address, const fs::path& resources, int frames,
                 bool skipUnchanged) {
  GameServices game(temp / "data", temp / "cache", resources);
  World& world = game.world;
  PlatformOptions o;
  o.vsync = false;
  o.skipUnchangedFrames = skipUnchanged;
  Platform platform(o);
  if (!OpenPlatform(platform)) std::exit(1);
  world.SetPlatform(&platform);
  RegisterScenes(world, SceneConfig{address});
  RunToMainMenu(world, false);
  // The transition cover fades out and the covers load.
  auto settle = NowMs() + 3000;
  while (NowMs() < settle) world.Frame();
  FrameTimes times = TimeFrames(world, frames);
  world.SetPlatform(nullptr);
  return {Median(times.cpu), Median(times.wall)};
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetStderr(false);
  fs::path temp = RunFolder("plumora-menu-frame");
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
