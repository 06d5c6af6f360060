// Frame time of the engine drawing 200 world sprites (half with their own
// four-tone materials) under the demo interface, offscreen, next to a bare GL
// loop drawing the same 200 textured quads with one draw call each. Prints
// both medians and their ratio, and the engine's main-thread CPU time per frame.
//
//   bench_render_frame [frames]     (SDL_VIDEODRIVER defaults to offscreen)

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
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

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

// The baseline: what any GL program must do to put these quads on screen.
std::vector<double> BareLoop(SDL_Window* window, const std::vector<SpriteRef>& pictures,
                             const std::vector<Placement>& places, int frames, int width, int height) {
  const char* vs = "#version 100\nattribute vec2 p; attribute vec2 t; varying vec2 v; uniform vec4 m;\n"
                   "void main(){ v = t; gl_Position = vec4(p * m.xy + m.zw, 0.0, 1.0); }";
  const char* fs = "#version 100\nprecision mediump float; varying vec2 v; uniform sampler2D s;\n"
                   "void main(){ gl_FragColor = texture2D(s, v); }";
  GLuint prog = glCreateProgram();
  glAttachShader(prog, Compile(GL_VERTEX_SHADER, vs));
  glAttachShader(prog, Compile(GL_FRAGMENT_SHADER, fs));
  glBindAttribLocation(prog, 0, "p");
  glBindAttribLocation(prog, 1, "t");
  glLinkProgram(prog);
  std::vector<GLuint> tex(pictures.size());
  glGenTextures(static_cast<GLsizei>(tex.size()), tex.data());
  for (std::size_t i = 0; i < tex.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, tex[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const Image& img = *pictures[i]->image;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
  }
  std::vector<float> verts;
  for (const Placement& p : places) {
    const Sprite& s = *pictures[p.picture];
    float w = s.Width() / kPpu, h = s.Height() / kPpu, x0 = p.x - w / 2, y0 = p.y - h / 2;
    float q[] = {x0, y0, 0, 1, x0 + w, y0, 1, 1, x0, y0 + h, 0, 0, x0, y0 + h, 0, 0, x0 + w, y0, 1, 1, x0 + w, y0 + h, 1, 0};
    verts.insert(verts.end(), std::begin(q), std::end(q));
  }
  GLuint vbo;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
  glUseProgram(prog);
  float halfH = 7.15f, halfW = halfH * width / height;
  glUniform4f(glGetUniformLocation(prog, "m"), 1 / halfW, 1 / halfH, 0, 0);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);
  std::vector<double> times;
  for (int f = 0; f < frames; ++f) {
    double t0 = Now();
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Back to front, as the engine draws them.
    for (std::size_t i = 0; i < places.size(); ++i) {
      glBindTexture(GL_TEXTURE_2D, tex[places[i].picture]);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), 6);
    }
    SDL_GL_SwapWindow(window);
    glFinish();
    times.push_back(Now() - t0);
  }
  glDeleteBuffers(1, &vbo);
  glDeleteTextures(static_cast<GLsizei>(tex.size()), tex.data());
  glDeleteProgram(prog);
  return times;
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

  std::vector<double> cpuWithUi, cpuSpritesOnly;
  auto runEngine = [&](bool withUi) {
    std::vector<double> engine;
    std::vector<double>& cpu = withUi ? cpuWithUi : cpuSpritesOnly;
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
    for (int f = 0; f < frames; ++f) {
      double t0 = Now(), c0 = ThreadMs();
      world.Frame();
      glFinish();
      engine.push_back(Now() - t0);
      cpu.push_back(ThreadMs() - c0);
    }
    world.SetPlatform(nullptr);
    return engine;
  };
  std::vector<double> engine = runEngine(true);
  std::vector<double> spritesOnly = runEngine(false);
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  std::vector<double> bare = BareLoop(window, pictures, places, frames, width, height);

  double me = Median(engine), mb = Median(bare);
  std::printf("window %dx%d, %d frames each\n", width, height, frames);
  std::printf("engine: 200 sprites (100 four-tone) + demo interface: median %.3f ms\n", me);
  std::printf("engine: the 200 sprites alone:                         median %.3f ms\n", Median(spritesOnly));
  std::printf("engine main thread CPU per frame: %.3f ms with the interface, %.3f ms sprites alone\n",
              Median(cpuWithUi), Median(cpuSpritesOnly));
  std::printf("bare GL loop: the same 200 textured quads:            median %.3f ms\n", mb);
  std::printf("ratio engine / bare: %.2f (goal <= 1.2)\n", mb > 0 ? me / mb : 0);
  return 0;
}
