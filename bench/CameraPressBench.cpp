// The Camera press of the real play scene, as the player feels it: the demo
// content served on loopback, the first stage downloaded and dressed as it
// starts, frames drawn offscreen as the program draws them (only changed
// frames, the texture upload budget on). Each tap goes through the
// platform's pointer events; timed are the frame that clicks the button and
// the longest of the ten frames after it (the panel shows its picture among
// them); then Close and its frame. Then a few saves: the Yes press's frame
// and the longest frame until the saved message shows. Side by side: the
// frame that draws the stage again after Close (the same window, no
// capture), the floor any frame of this screen costs.
//
// Run it as it is and pinned to two cores: taskset -c 0,1 bench_camera_press.
//
//   bench_camera_press [presses]      (SDL_VIDEODRIVER defaults to offscreen)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/BenchKit.h"
#include "catalogue/MainMenu.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/WorkerPool.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "scenes/Scenes.h"
#include "stage/StageControl.h"
#include "tools/serve/ContentServer.h"
#include "view/ScreenCamera.h"
#include "widgets/Warning.h"

namespace fs = std::filesystem;
using namespace plumora;
using namespace plumora::bench;

namespace {

constexpr double kPeriodMs = 1000.0 / 60;

bool Shown(World& world, const char* name) { return world.FindActive(name) != nullptr; }
bool Covered(World& world) { return Shown(world, "Cover"); }

// A tap as the platform delivers it: the finger goes down in one frame and
// up in the next, whose event handling clicks the button. \returns the
// frame of the click (the press and all it does in that frame), in ms.
double TapInFrame(World& world, Platform& platform, const char* name) {
  Object* o = world.FindActive(name);
  if (!o || !o->GetComponent<Button>()) return -1;
  Rect r = RectOf(*o);
  Vec2 at = Screen::canvasViewport().CanvasToScreen({r.x + r.width / 2, r.y + r.height / 2});
  platform.InjectPointer(PointerAction::Move, at);
  platform.InjectPointer(PointerAction::Down, at);
  world.Frame();
  platform.InjectPointer(PointerAction::Up, at);
  double t0 = NowMs();
  world.Frame();
  return NowMs() - t0;
}

// Paced frames until the condition holds; false after `seconds`.
template <class F>
bool Until(World& world, F condition, double seconds = 60) {
  double end = NowMs() + seconds * 1000;
  while (!condition()) {
    if (NowMs() > end) return false;
    double t0 = NowMs();
    world.Frame();
    double rest = kPeriodMs - (NowMs() - t0);
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(rest));
  }
  return true;
}

// The longest of `n` frames (paced).
double Frames(World& world, int n) {
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double t0 = NowMs();
    world.Frame();
    double spent = NowMs() - t0;
    worst = std::max(worst, spent);
    if (kPeriodMs > spent) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kPeriodMs - spent));
  }
  return worst;
}

std::string Row(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char text[128];
  std::snprintf(text, sizeof text, "median %6.1f   p90 %6.1f   worst %6.1f", v[v.size() / 2], v[v.size() * 9 / 10],
                v.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Log::SetStderr(false);
  fs::path served = fs::path(PLUMORA_BINARY_DIR) / "served";
  if (!DemoContentPacked(served)) return 1;
  fs::path dir = RunFolder("plumora-camera-press");
  ContentServer server(ServerOptions{served, "127.0.0.1", 0, false});
  if (!server.Start()) return 1;

  Platform platform(PlayerRunOptions());
  if (!OpenPlatform(platform)) return 1;

  std::vector<double> press, after, close, floor, yes, saving;
  {
    GameServices game(dir / "data", dir / "cache", fs::path(PLUMORA_SOURCE_DIR) / "resources");
    World& world = game.world;
    DesktopGallery gallery(dir / "pictures", world.mainQueue());
    DeviceServices::Install({&gallery, nullptr, "Plumora"});
    SceneConfig config{server.BaseUrl() + "/plumora-4"};
    config.ads = false;
    RegisterScenes(world, config);
    world.SetPlatform(&platform);
    world.LoadScene(kStartScene);
    auto pressNow = [&](const char* name) {
      if (Object* b = world.FindActive(name))
        if (Button* button = b->GetComponent<Button>()) button->Press();
    };
    bool ok = Until(world, [&] {
      if (Shown(world, "ContinuePanel")) pressNow("Continue");
      if (Shown(world, "NoteClose")) pressNow("NoteClose");
      return MainMenu::Instance && !MainMenu::Instance->stageList.empty() && !Covered(world) && Shown(world, "Play");
    });
    if (!ok) std::fprintf(stderr, "the menu never showed\n");
    if (ok) pressNow("Play");
    ok = ok && Until(world, [&] {
      if (Shown(world, "Download") && !Covered(world)) pressNow("Download");
      return StageControl::Instance && StageControl::Instance->isPlay && !Covered(world) && Shown(world, "Camera");
    });
    if (!ok) std::fprintf(stderr, "the stage was never built\n");
    ok = ok && Frames(world, 60) >= 0;  // the stage's pictures uploaded, the first frames settled
    for (int i = 0; ok && i < presses; ++i) {
      double p = TapInFrame(world, platform, "Camera");
      // The frames after it until the panel shows the picture (an upload
      // put off to a later frame counts there).
      double worst = 0;
      for (int f = 0; f < 10; ++f) worst = std::max(worst, Frames(world, 1));
      ScreenCamera* shot = world.FindComponent<ScreenCamera>();
      ok = p >= 0 && shot && shot->screenshot;
      if (!ok) std::fprintf(stderr, "press %d: no picture\n", i);
      press.push_back(p);
      after.push_back(worst);
      double c = TapInFrame(world, platform, "Close");
      ok = ok && c >= 0;
      close.push_back(c);
      floor.push_back(Frames(world, 10));
      // A stage drawn again, as the player's next pan draws it.
      Object* view = world.FindActive("Main Camera");
      if (view) {
        view->localPosition.x += (i % 2 ? 0.01f : -0.01f);
        double t0 = NowMs();
        world.Frame();
        floor.back() = NowMs() - t0;
      }
      Frames(world, 5);
    }
    // Saves: Camera, Save, then Yes and its frame, and the longest frame
    // after it until the saved message shows.
    for (int i = 0; ok && i < std::max(3, presses / 4); ++i) {
      ok = TapInFrame(world, platform, "Camera") >= 0 && Until(world, [&] { return Shown(world, "Save"); }, 10);
      Frames(world, 3);
      ok = ok && TapInFrame(world, platform, "Save") >= 0 && Until(world, [&] { return Shown(world, "Yes"); }, 10);
      Frames(world, 3);
      double y = ok ? TapInFrame(world, platform, "Yes") : -1;
      double worst = 0, end = NowMs() + 10000;
      auto saved = [&] {
        Warning* w = Warning::Instance;
        return w && w->description && w->description->text.rfind("saved to ", 0) == 0 && w->warningPanel->activeSelf();
      };
      while (ok && !saved() && NowMs() < end) worst = std::max(worst, Frames(world, 1));
      ok = ok && y >= 0 && saved();
      if (!ok) std::fprintf(stderr, "save %d did not get through\n", i);
      yes.push_back(y);
      saving.push_back(worst);
      ok = ok && TapInFrame(world, platform, "OK") >= 0;
      Frames(world, 10);
    }
    world.SetPlatform(nullptr);
    DeviceServices::Uninstall();
    if (!ok) {
      std::fprintf(stderr, "the run did not get through (see %s)\n", dir.c_str());
      return 1;
    }
  }
  server.Stop();
  std::printf("Camera press of the real play scene, %d presses, %zu cores usable (ms):\n", presses,
              WorkerPool::UsableCores());
  std::printf("  Camera press and its frame            %s\n", Row(press).c_str());
  std::printf("  longest of the 10 frames after it     %s\n", Row(after).c_str());
  std::printf("  Close press and its frame             %s\n", Row(close).c_str());
  std::printf("  floor: the stage drawn again (a pan)  %s\n", Row(floor).c_str());
  std::printf("save, %zu times:\n", yes.size());
  std::printf("  Yes press and its frame               %s\n", Row(yes).c_str());
  std::printf("  longest frame until the message       %s\n", Row(saving).c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
