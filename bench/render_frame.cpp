// Frame time of the engine drawing 200 world sprites (half with their own
// four-tone materials) under the demo interface, offscreen, against a replay
// of the engine's own recorded draw calls with plain GL (checked to give the
// same pixels) and an ideal-batching figure (the same quads, one draw call per
// run that only changes texture). The three phases alternate frame by frame.
// Prints medians and ranges, the draw calls, and the main-thread CPU time of
// the engine's frame against the replay's (the same GL calls without a scene).
//
//   bench_render_frame [frames]     (SDL_VIDEODRIVER defaults to offscreen)

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlPrograms.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/SpriteRenderer.h"
#include "bench/FrameReplay.h"
#include "tests/engine/platform/DemoScene.h"

using namespace plumora;
using plumora::bench::DifferentPixels;
using plumora::bench::Replay;

namespace {

constexpr int kSprites = 200;
constexpr int kPictures = 10;
constexpr float kPpu = 64;

struct Placement {
  float x, y, z;
  int picture;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetStderr(false);
  PlatformOptions o;
  o.vsync = false;
  o.paintChangesOnly = false;  // every frame painted whole, as the replay paints it
  Platform platform(o);
  if (!platform.Open()) {
    std::fprintf(stderr, "no GL ES 2 context: %s\n", platform.error().c_str());
    return 1;
  }
  int width = platform.drawableWidth(), height = platform.drawableHeight();

  std::vector<SpriteRef> pictures;
  for (int i = 0; i < kPictures; ++i)
    pictures.push_back(i % 2 ? demo::ToneFlower(96 + 8 * i, kPpu)
                             : demo::Disc(96 + 8 * i, static_cast<std::uint8_t>(120 + 12 * i), 180, 220, kPpu));
  Random::Seed(7);
  std::vector<Placement> places;
  for (int i = 0; i < kSprites; ++i)
    places.push_back({Random::Range(-380, 380) / 100.f, Random::Range(-680, 680) / 100.f,
                      static_cast<float>(kSprites - i), i % kPictures});

  struct Phase {
    std::vector<double> engine, cpu, replay, replayCpu, ideal;
    int engineCalls = 0, idealCalls = 0;
    std::size_t differing = 0;
  };
  auto run = [&](bool withUi) {
    Phase phase;
    World world;
    world.SetPlatform(&platform);
    Object* cam = world.CreateObject("Camera");
    cam->localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 7.15f;
    for (int i = 0; i < kSprites; ++i) {
      Object* s = world.CreateObject("Sprite " + std::to_string(i));
      s->localPosition = {places[i].x, places[i].y, places[i].z};
      auto* r = s->AddComponent<SpriteRenderer>();
      r->sprite = pictures[places[i].picture];
      if (i % 2) {
        auto m = std::make_shared<Material>(Material::kFourToneShader);
        m->SetColor("_DarkColor", Color::FromBytes(40, 20, 60));
        m->SetColor("_ShadeColor", Color::FromBytes(120 + i % 100, 80, 160));
        m->SetColor("_BaseColor", Color::FromBytes(200, 140 + i % 100, 200));
        m->SetColor("_LightColor", Color::FromBytes(255, 240, 250));
        r->material = m;
      }
    }
    if (withUi) demo::BuildUi(world, false);
    for (int f = 0; f < 10; ++f) world.Frame();  // textures and text made once

    // One frame recorded as the engine draws it, and its pixels.
    FrameRecording recording;
    platform.renderer()->Record(&recording);
    std::optional<Image> drawn = platform.CaptureFrame(world);
    platform.renderer()->Record(nullptr);
    phase.engineCalls = platform.renderer()->lastFrame().drawCalls;
    Replay replay(recording, false), ideal(recording, true);
    phase.idealCalls = ideal.drawCalls();
    replay.Draw();
    Image replayed = platform.renderer()->ReadScreen(width, height);
    phase.differing = drawn ? DifferentPixels(*drawn, replayed) : replayed.pixels.size() / 4;

    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // Each timed up to its frame finished; the main thread's CPU time too.
    auto present = [&](auto&& draw, std::vector<double>& times, std::vector<double>* cpu) {
      double t0 = Now(), c0 = ThreadMs();
      draw();
      SDL_GL_SwapWindow(window);
      glFinish();
      times.push_back(Now() - t0);
      if (cpu) cpu->push_back(ThreadMs() - c0);
    };
    // Interleaved, frame by frame, so a busy machine slows all three alike.
    for (int f = 0; f < frames; ++f) {
      double t0 = Now(), c0 = ThreadMs();
      world.Frame();  // draws and presents
      glFinish();     // the frame the platform leaves in flight, so that it counts here
      phase.engine.push_back(Now() - t0);
      phase.cpu.push_back(ThreadMs() - c0);
      present([&] { replay.Draw(); }, phase.replay, &phase.replayCpu);
      present([&] { ideal.Draw(); }, phase.ideal, nullptr);
    }
    world.SetPlatform(nullptr);
    return phase;
  };
  Phase ui = run(true);
  Phase alone = run(false);

  auto range = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "median %7.3f ms (range %.3f - %.3f)", v[v.size() / 2], v.front(), v.back());
    return std::string(text);
  };
  std::printf("window %dx%d, %d frames each, phases interleaved frame by frame\n", width, height, frames);
  for (auto [name, p] : {std::pair<const char*, Phase*>{"200 sprites (100 four-tone) + demo interface", &ui},
                         {"the 200 sprites alone", &alone}}) {
    std::printf("%s:\n", name);
    std::printf("  engine frame                      %s, %d draw calls\n", range(p->engine).c_str(), p->engineCalls);
    std::printf("  replay of its recorded draw calls %s, same pixels: %s\n", range(p->replay).c_str(),
                p->differing == 0 ? "yes" : (std::to_string(p->differing) + " pixels differ").c_str());
    std::printf("  ideal batching (one atlas)        %s, %d draw calls\n", range(p->ideal).c_str(), p->idealCalls);
    std::printf("  engine main-thread CPU per frame  %s\n", range(p->cpu).c_str());
    std::printf("  replay main-thread CPU per frame  %s\n", range(p->replayCpu).c_str());
    std::printf("  main-thread CPU engine / replay %.2f (the scene walk, batching and sorting on top)\n",
                Median(p->cpu) / Median(p->replayCpu));
    std::printf("  ratio engine / replay %.2f (goal <= 1.2), engine / ideal %.2f\n",
                Median(p->engine) / Median(p->replay), Median(p->engine) / Median(p->ideal));
  }
  return 0;
}
