// Frame time of the demo's first stage fully dressed (both characters, every
// category worn: the removable ones get their first item through the item
// box) drawn offscreen, against a bare GL loop drawing the same layers: one
// textured quad per drawn layer, back to front, four-tone layers through a
// four-tone shader with their tones as uniforms. The engine is timed with the
// play scene's panels shown and with the stage alone; the ratio is the stage
// alone against the bare loop, the two timed by turns in one run. The
// background slots are not drawn yet, on either side.
//
//   bench_dressed_stage [frames]     (SDL_VIDEODRIVER defaults to offscreen)

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "bench/BenchKit.h"
#include "catalogue/MainMenu.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Selectable.h"
#include "scenes/Scenes.h"
#include "stage/StageControl.h"
#include "tools/serve/ContentServer.h"
#include "wardrobe/ItemControl.h"
#include "widgets/Warning.h"

namespace fs = std::filesystem;
using namespace plumora;
using namespace plumora::bench;

namespace {

bool Shown(World& world, const char* name) { return world.FindActive(name) != nullptr; }

// Runs frames until the condition holds; false after `limit` seconds.
template <class F>
bool RunUntil(World& world, F condition, double limit = 60) {
  double end = NowMs() + limit * 1000;
  while (!condition()) {
    if (NowMs() > end) return false;
    world.Frame();
  }
  return true;
}

// Into the first stage of the menu and dressed in every category.
bool DressStage(World& world) {
  world.LoadScene(kStartScene);
  if (!RunUntil(world, [&] {
        if (Shown(world, "ContinuePanel") && Warning::Instance) Warning::Instance->DoAction();
        return MainMenu::Instance && !MainMenu::Instance->stageList.empty() && !Shown(world, "Cover");
      }))
    return false;
  MainMenu::Instance->CallPlay();
  if (!RunUntil(world, [&] {
        if (Object* d = world.FindActive("Download"); d && !Shown(world, "Cover")) d->GetComponent<Button>()->Press();
        return StageControl::Instance && StageControl::Instance->isPlay;
      }))
    return false;
  StageControl& stage = *StageControl::Instance;
  std::vector<Handle<ItemControl>> empty;
  for (Object* root : world.Roots())
    if (auto* c = root->GetComponent<ItemControl>(); c && !c->selected) empty.emplace_back(c);
  for (auto& handle : empty) {
    stage.ClearItemBtn();
    handle->ShowList();
    if (!RunUntil(world, [&] { return !stage.itemBox->tabButtons.empty(); })) return false;
    stage.itemBox->tabButtons.front()->GetActiveSelect();
    handle->UnloadAsset();
  }
  for (int i = 0; i < 60; ++i) world.Frame();  // slides and looks settle
  return true;
}

struct Quad {
  Rect rect;
  const Image* image;
  const Material* material;  // four-tone, or null
  float z;
};

// The baseline: the same layers as textured quads, one draw call each, the
// program switched only where a four-tone layer follows a plain one (or the
// other way round) and the tones set only when they change, as a careful hand-written loop would.
class BareLoop {
 public:
  BareLoop(SDL_Window* window, const std::vector<Quad>& quads, Vec3 eye, float ortho, int width, int height)
      : window_(window), quads_(quads), width_(width), height_(height) {
    plain_ = QuadProgram(kPlainFragmentShader);
    tones_ = QuadProgram(
        "#version 100\nprecision mediump float; varying vec2 v; uniform sampler2D s;\n"
        "uniform vec4 d, sh, b, l;\n"
        "void main(){ vec4 c = texture2D(s, v); float t = c.r * 3.0;\n"
        "  vec4 k = t < 1.0 ? mix(d, sh, t) : t < 2.0 ? mix(sh, b, t - 1.0) : mix(b, l, t - 2.0);\n"
        "  gl_FragColor = vec4(k.rgb, c.a * b.a); }");
    for (const Quad& q : quads_)
      if (!textures_.count(q.image)) textures_[q.image] = UploadTexture(*q.image);
    for (const Quad& q : quads_) AppendQuad(verts_, q.rect);
    for (GLuint prog : {plain_, tones_}) SetQuadView(prog, ortho, width, height, eye.x, eye.y);
    ud_ = glGetUniformLocation(tones_, "d"), ush_ = glGetUniformLocation(tones_, "sh"),
    ub_ = glGetUniformLocation(tones_, "b"), ul_ = glGetUniformLocation(tones_, "l");
  }
  ~BareLoop() {
    for (auto& [image, t] : textures_) glDeleteTextures(1, &t);
    glDeleteProgram(plain_);
    glDeleteProgram(tones_);
  }

  // `frames` frames, each timed; the engine's GL state is set again by its next frame.
  std::vector<double> Frames(int frames) {
    // The engine leaves its tone attributes enabled on its own buffer.
    for (GLuint a = 2; a < 8; ++a) glDisableVertexAttribArray(a);
    GLuint vbo = QuadBuffer(verts_, width_, height_);
    auto set = [](GLint u, Color c) { glUniform4f(u, c.r, c.g, c.b, c.a); };
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
      double t0 = NowMs();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, width_, height_);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0.99f, 0.95f, 0.96f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      GLuint current = 0;
      const Material* tones = nullptr;
      for (std::size_t i = 0; i < quads_.size(); ++i) {
        const Quad& q = quads_[i];
        GLuint want = q.material ? tones_ : plain_;
        if (want != current) glUseProgram(current = want);
        if (q.material && q.material != tones) {
          tones = q.material;
          set(ud_, q.material->GetColor("_DarkColor"));
          set(ush_, q.material->GetColor("_ShadeColor"));
          set(ub_, q.material->GetColor("_BaseColor"));
          set(ul_, q.material->GetColor("_LightColor"));
        }
        glBindTexture(GL_TEXTURE_2D, textures_[q.image]);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), 6);
      }
      SDL_GL_SwapWindow(window_);
      glFinish();
      times.push_back(NowMs() - t0);
    }
    glDeleteBuffers(1, &vbo);
    return times;
  }

 private:
  SDL_Window* window_;
  const std::vector<Quad>& quads_;
  int width_, height_;
  GLuint plain_ = 0, tones_ = 0;
  GLint ud_ = -1, ush_ = -1, ub_ = -1, ul_ = -1;
  std::map<const Image*, GLuint> textures_;
  std::vector<float> verts_;
};

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetStderr(false);
  fs::path served = fs::path(PLUMORA_BINARY_DIR) / "served";
  if (!DemoContentPacked(served)) return 1;
  fs::path temp = RunFolder("plumora-dressed");
  ContentServer server(ServerOptions{served, "127.0.0.1", 0, false});
  if (!server.Start()) return 1;

  PlatformOptions o;
  o.vsync = false;
  o.paintChangesOnly = false;  // every frame painted whole, as the baseline paints it
  Platform platform(o);
  if (!OpenPlatform(platform)) return 1;
  int width = platform.drawableWidth(), height = platform.drawableHeight();
  int result = 0;
  {
    GameServices game(temp / "data", temp / "cache", fs::path(PLUMORA_SOURCE_DIR) / "resources");
    World& world = game.world;
    RegisterScenes(world, SceneConfig{server.BaseUrl() + "/plumora-4"});
    world.SetPlatform(&platform);
    if (!DressStage(world)) {
      std::fprintf(stderr, "the stage was never dressed\n");
      result = 1;
    } else {
      std::vector<double> withPanels = TimeFrames(world, frames).wall;
      world.FindActive("PlayCanvas")->SetActive(false);
      for (int i = 0; i < 10; ++i) world.Frame();

      std::vector<Quad> quads;
      for (Object* root : world.Roots())
        for (SpriteRenderer* r : root->GetComponentsInChildren<SpriteRenderer>())
          if (r->enabled && r->sprite && r->sprite->image) {
            const Material* m = r->material && r->material->shader() == Material::kFourToneShader ? r->material.get()
                                                                                                  : nullptr;
            quads.push_back({r->WorldRect(), r->sprite->image.get(), m, r->object().Position().z});
          }
      std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.z > b.z; });
      Camera* camera = Camera::Main(world);
      Vec3 eye = camera->object().Position();
      float ortho = camera->orthographicSize;
      // Side by side: the engine and the bare loop take turns, ten runs each,
      // so that the machine's load falls on both alike.
      std::vector<double> stageOnly, bare;
      {
        BareLoop loop(SDL_GL_GetCurrentWindow(), quads, eye, ortho, width, height);
        const int chunk = std::max(1, frames / 10);
        for (int done = 0; done < frames; done += chunk) {
          std::vector<double> e = TimeFrames(world, chunk).wall;
          stageOnly.insert(stageOnly.end(), e.begin(), e.end());
          std::vector<double> b = loop.Frames(chunk);
          bare.insert(bare.end(), b.begin(), b.end());
        }
      }
      world.SetPlatform(nullptr);
      std::size_t fourTone = std::count_if(quads.begin(), quads.end(), [](const Quad& q) { return q.material; });
      double s = Median(stageOnly), b = Median(bare);
      std::printf("window %dx%d, %d frames each; %zu layers drawn (%zu four-tone)\n", width, height, frames,
                  quads.size(), fourTone);
      std::printf("engine, dressed stage with the play scene's panels: median %.3f ms\n", Median(withPanels));
      std::printf("engine, dressed stage alone:                        median %.3f ms\n", s);
      std::printf("bare GL loop, the same layers:                      median %.3f ms\n", b);
      std::printf("ratio stage alone / bare: %.2f (goal <= 1.2)\n", b > 0 ? s / b : 0);
    }
  }
  server.Stop();
  fs::remove_all(temp);
  return result;
}
