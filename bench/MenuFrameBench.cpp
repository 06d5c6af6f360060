// Main-thread time per frame of the real main menu, offscreen, on the packed
// demo content: the start scene runs to "MainMenu" (its continue dialog
// answered), the menu settles, and then every frame is drawn, as a scripted
// run draws them. Prints the medians of the main thread's CPU time and of the
// wall time (each frame finished with glFinish) over the measured frames,
// against the baseline measured by turns with it, frame by frame: one frame of
// the menu recorded as the engine draws it and replayed with plain GL (the same
// draw calls and pixels, without walking the scene), presented and finished.
// Then the same menu as a player's run draws it, where a frame that looks like
// the last one is not drawn (its floor is no drawing at all).
//
//   bench_menu_frame [frames]     (SDL_VIDEODRIVER defaults to offscreen)

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "bench/BenchKit.h"
#include "bench/FrameReplay.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/GlRenderer.h"
#include "scenes/Scenes.h"
#include "tools/serve/ContentServer.h"

namespace fs = std::filesystem;
using namespace plumora;
using namespace plumora::bench;

namespace {

struct Times {
  double cpu = 0, wall = 0;
  double replayCpu = 0, replayWall = 0;  // every frame drawn only
  std::size_t differing = 0;             // pixels the replay draws otherwise
};

// Starts the game over the folders, reaches the menu, lets it settle, then times `frames` frames.
Times MenuFrames(const fs::path& temp, const std::string& address, const fs::path& resources, int frames,
                 bool skipUnchanged) {
  GameServices game(temp / "data", temp / "cache", resources);
  World& world = game.world;
  PlatformOptions o;
  o.vsync = false;
  o.skipUnchangedFrames = skipUnchanged;
  // Every frame painted whole, as the replay paints it; the player's run paints what changed.
  o.paintChangesOnly = skipUnchanged;
  Platform platform(o);
  if (!OpenPlatform(platform)) std::exit(1);
  world.SetPlatform(&platform);
  RegisterScenes(world, SceneConfig{address});
  RunToMainMenu(world, false);
  // The transition cover fades out and the covers load.
  auto settle = NowMs() + 3000;
  while (NowMs() < settle) world.Frame();
  Times out;
  if (skipUnchanged) {
    FrameTimes times = TimeFrames(world, frames);
    out.cpu = Median(times.cpu);
    out.wall = Median(times.wall);
  } else {
    FrameRecording recording;
    platform.renderer()->Record(&recording);
    std::optional<Image> drawn = platform.CaptureFrame(world);
    platform.renderer()->Record(nullptr);
    bench::Replay replay(recording, false);
    replay.Draw();
    Image replayed = platform.renderer()->ReadScreen(platform.drawableWidth(), platform.drawableHeight());
    out.differing = drawn ? bench::DifferentPixels(*drawn, replayed) : replayed.pixels.size() / 4;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    FrameTimes engine, bare;
    // By turns, frame by frame, so a busy machine slows both alike.
    for (int f = 0; f < frames; ++f) {
      FrameTimes one = TimeFrames(world, 1);
      engine.cpu.push_back(one.cpu[0]);
      engine.wall.push_back(one.wall[0]);
      double w0 = NowMs(), c0 = ThreadMs();
      replay.Draw();
      SDL_GL_SwapWindow(window);
      glFinish();
      bare.wall.push_back(NowMs() - w0);
      bare.cpu.push_back(ThreadMs() - c0);
    }
    out = {Median(engine.cpu), Median(engine.wall), Median(bare.cpu), Median(bare.wall), out.differing};
  }
  world.SetPlatform(nullptr);
  return out;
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
  std::printf("  its replay in plain GL:   main thread %.3f ms CPU, %.3f ms wall (same pixels: %s)\n", every.replayCpu,
              every.replayWall, every.differing == 0 ? "yes" : (std::to_string(every.differing) + " differ").c_str());
  std::printf("  ratio engine / replay:    CPU %.2f, wall %.2f\n", every.cpu / every.replayCpu,
              every.wall / every.replayWall);
  std::printf("  unchanged frames skipped: main thread %.3f ms CPU, %.3f ms wall\n", player.cpu, player.wall);
  server.Stop();
  fs::remove_all(temp);
  return 0;
}
