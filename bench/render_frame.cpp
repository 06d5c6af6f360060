// Frame time of the engine drawing 200 world sprites (half with their own
// four-tone materials) under the demo interface, offscreen, against a replay
// of the engine's own recorded draw calls with plain GL (checked to give the
// same pixels) and an ideal-batching figure (the same quads, one draw call per
// run that only changes texture). The three phases alternate frame by frame.
// Prints medians and ranges, the draw calls, and the engine's main-thread CPU time.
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
#include "tests/engine/platform/DemoScene.h"

using namespace plumora;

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

// Replays a recorded frame with plain GL: the engine's own draw calls, in its
// order and GL state, from one vertex buffer uploaded once. With `merged`, runs
// of draws that differ only in their texture become one call, as if every
// picture sat in one atlas: the ideal batching (not the same pixels; headroom).
class Replay {
 public:
  Replay(const FrameRecording& recording, bool merged) {
    programs_.Create();
    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(recording.vertices.size()), recording.vertices.data(),
                 GL_STATIC_DRAW);
    std::size_t most = 0;
    for (const auto& op : recording.ops) {
      if (merged && !ops_.empty() && CanMerge(ops_.back(), op)) {
        ops_.back().quads += op.quads;
      } else {
        ops_.push_back(op);
      }
      most = std::max(most, ops_.back().quads);
    }
    std::vector<std::uint32_t> indices;
    for (std::size_t q = 0; q < most; ++q) {
      auto b = static_cast<std::uint32_t>(q * 4);
      for (std::uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(b + i);
    }
    // 32-bit indices when a merged run outgrows 16 bits (an ES 2 extension Mesa has).
    wide_ = most * 4 > 65535;
    std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
    glGenBuffers(1, &indices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    if (wide_)
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    else
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2), narrow.data(), GL_STATIC_DRAW);
  }
  ~Replay() {
    glDeleteBuffers(1, &vertices_);
    glDeleteBuffers(1, &indices_);
    programs_.Destroy();
  }

  int drawCalls() const {
    return static_cast<int>(std::count_if(ops_.begin(), ops_.end(),
                                          [](const auto& op) { return op.kind == FrameRecording::Op::Kind::Draw; }));
  }

  void Draw() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glActiveTexture(GL_TEXTURE0);
    const FrameRecording::Op* last = nullptr;
    for (const auto& op : ops_) {
      if (!last || last->framebuffer != op.framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(op.framebuffer));
      if (!last || !std::equal(op.viewport, op.viewport + 4, last->viewport))
        glViewport(op.viewport[0], op.viewport[1], op.viewport[2], op.viewport[3]);
      if (!last || last->scissor != op.scissor) (op.scissor ? glEnable : glDisable)(GL_SCISSOR_TEST);
      if (op.scissor && (!last || !std::equal(op.scissorBox, op.scissorBox + 4, last->scissorBox)))
        glScissor(op.scissorBox[0], op.scissorBox[1], op.scissorBox[2], op.scissorBox[3]);
      if (op.kind == FrameRecording::Op::Kind::Clear) {
        glClearColor(op.clear[0], op.clear[1], op.clear[2], op.clear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
      } else {
        const GlProgram& p = programs_.Get(op.program);
        glUseProgram(p.id);
        glUniform4f(p.transform, op.transform[0], op.transform[1], op.transform[2], op.transform[3]);
        glBindTexture(GL_TEXTURE_2D, op.texture);
        SpriteBatch::BindVertexLayout(op.firstQuad * 4 * SpriteBatch::kVertexBytes);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.quads * 6), wide_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       nullptr);
      }
      last = &op;
    }
    glDisable(GL_SCISSOR_TEST);
  }

 private:
  static bool CanMerge(const FrameRecording::Op& a, const FrameRecording::Op& b) {
    using K = FrameRecording::Op::Kind;
    return a.kind == K::Draw && b.kind == K::Draw && a.program == b.program && a.framebuffer == b.framebuffer &&
           std::equal(a.viewport, a.viewport + 4, b.viewport) && a.scissor == b.scissor &&
           (!a.scissor || std::equal(a.scissorBox, a.scissorBox + 4, b.scissorBox)) &&
           std::equal(a.transform, a.transform + 4, b.transform) && a.firstQuad + a.quads == b.firstQuad;
  }

  GlPrograms programs_;
  std::vector<FrameRecording::Op> ops_;
  GLuint vertices_ = 0, indices_ = 0;
  bool wide_ = false;
};

std::size_t DifferentPixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size()) / 4;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4)
    if (!std::equal(a.pixels.begin() + i, a.pixels.begin() + i + 4, b.pixels.begin() + i)) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetStderr(false);
  PlatformOptions o;
  o.vsync = false;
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
    std::vector<double> engine, cpu, replay, ideal;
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
    auto present = [&](auto&& draw, std::vector<double>& times) {
      double t0 = Now();
      draw();
      SDL_GL_SwapWindow(window);
      glFinish();
      times.push_back(Now() - t0);
    };
    // Interleaved, frame by frame, so a busy machine slows all three alike.
    for (int f = 0; f < frames; ++f) {
      double t0 = Now(), c0 = ThreadMs();
      world.Frame();  // draws, presents and finishes
      phase.engine.push_back(Now() - t0);
      phase.cpu.push_back(ThreadMs() - c0);
      present([&] { replay.Draw(); }, phase.replay);
      present([&] { ideal.Draw(); }, phase.ideal);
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
    std::printf("  ratio engine / replay %.2f (goal <= 1.2), engine / ideal %.2f\n",
                Median(p->engine) / Median(p->replay), Median(p->engine) / Median(p->ideal));
  }
  return 0;
}
