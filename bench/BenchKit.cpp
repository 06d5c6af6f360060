/*
 * Supplies the benchmarks with timing, a hand-written GL drawing path to compare the engine with,
 * and a running game to measure. On the GL side, textures and placements become a flat vertex list
 * with one texture per quad, which is uploaded once and then drawn quad by quad. That path leans
 * on GL's current state: the program, the vertex buffer and the target stay bound between calls,
 * so set them up before drawing. On the game side, the services must exist before the start scene
 * is loaded and run forward to the menu.
 */
#include "bench/BenchKit.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

#include "content/SceneNames.h"
#include "engine/core/Random.h"
#include "engine/io/IoServices.h"
#include "engine/platform/Platform.h"
#include "widgets/Warning.h"

namespace fs = std::filesystem;

namespace plumora::bench {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Time spent blocked or asleep does not count here, so a wall time well above this one means the
// thread was waiting.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Takes a copy, so sorting leaves the caller's samples in order. Four samples give index 2, the
// third smallest.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

FrameTimes TimeFrames(World& world, int frames) {
  FrameTimes times;
  for (int f = 0; f < frames; ++f) {
    double w0 = NowMs(), c0 = ThreadMs();
    world.Frame();
    // Waits for the GPU to finish, so a frame's drawing is charged to that frame and not to a
    // later one.
    glFinish();
    times.wall.push_back(NowMs() - w0);
    times.cpu.push_back(ThreadMs() - c0);
  }
  return times;
}

// Only builds the path and creates nothing; the process id keeps runs going at the same time
// apart.
fs::path RunFolder(const std::string& prefix) {
  return fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
}

bool DemoContentPacked(const fs::path& served) {
  if (fs::exists(served / "plumora-4/gamesetting")) return true;
  std::fprintf(stderr, "the demo content is not packed in %s\n", served.c_str());
  return false;
}

bool OpenPlatform(Platform& platform) {
  if (platform.Open()) return true;
  std::fprintf(stderr, "no GL ES 2 context: %s\n", platform.error().c_str());
  return false;
}

// The skipping and the 8 ms budget match what the game's main sets for a run that is not driven,
// so change them together.
PlatformOptions PlayerRunOptions() {
  PlatformOptions o;
  o.vsync = false;
  o.skipUnchangedFrames = true;
  o.uploadBudgetMs = 8;
  return o;
}

std::vector<Placement> Scatter(int count, int pictures, int xRange, int yRange) {
  Random::Seed(7);
  std::vector<Placement> places;
  // Braces evaluate left to right, so x is drawn before y and the scene repeats. An xRange of 500
  // gives x from -5 to 5.
  for (int i = 0; i < count; ++i)
    places.push_back({Random::Range(-xRange, xRange) / 100.f, Random::Range(-yRange, yRange) / 100.f,
                      static_cast<float>(count - i), i % pictures});
  return places;
}

const char* const kQuadVertexShader =
    "#version 100\nattribute vec2 p; attribute vec2 t; varying vec2 v; uniform vec4 m;\n"
    "void main(){ v = t; gl_Position = vec4(p * m.xy + m.zw, 0.0, 1.0); }";
const char* const kPlainFragmentShader =
    "#version 100\nprecision mediump float; varying vec2 v; uniform sampler2D s;\n"
    "void main(){ gl_FragColor = texture2D(s, v); }";

namespace {

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

GLuint QuadProgram(const char* fragmentShader) {
  GLuint prog = glCreateProgram();
  glAttachShader(prog, Compile(GL_VERTEX_SHADER, kQuadVertexShader));
  glAttachShader(prog, Compile(GL_FRAGMENT_SHADER, fragmentShader));
  // Locations take effect at the next link, so they are bound before it; QuadBuffer relies on 0
  // and 1.
  glBindAttribLocation(prog, 0, "p");
  glBindAttribLocation(prog, 1, "t");
  glLinkProgram(prog);
  return prog;
}

// With half height 5 on 200 x 100, halfW is 10; an eyeX of 2 gives scale 0.1 and offset -0.2, so
// world x 2 lands at 0 and 12 at the right edge.
void SetQuadView(GLuint program, float halfHeight, int width, int height, float eyeX, float eyeY) {
  float halfW = halfHeight * width / height;
  glUseProgram(program);
  glUniform4f(glGetUniformLocation(program, "m"), 1 / halfW, 1 / halfHeight, -eyeX / halfW, -eyeY / halfHeight);
}

GLuint UploadTexture(const Image& image) {
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  return t;
}

std::vector<GLuint> UploadTextures(const std::vector<SpriteRef>& pictures) {
  std::vector<GLuint> textures;
  for (const SpriteRef& picture : pictures) textures.push_back(UploadTexture(*picture->image));
  return textures;
}

PlacedQuads PlaceQuads(const std::vector<SpriteRef>& pictures, const std::vector<GLuint>& pictureTextures,
                       const std::vector<Placement>& places, float ppu) {
  PlacedQuads quads;
  for (const Placement& p : places) {
    // The picture number indexes both lists, so they must run in parallel. z is not used: the
    // order of the places decides what covers what.
    const Sprite& s = *pictures[p.picture];
    float w = s.Width() / ppu, h = s.Height() / ppu;
    AppendQuad(quads.vertices, {p.x - w / 2, p.y - h / 2, w, h});
    quads.textures.push_back(pictureTextures[p.picture]);
  }
  return quads;
}

void AppendQuad(std::vector<float>& vertices, const Rect& rect) {
  float x0 = rect.x, y0 = rect.y, x1 = x0 + rect.width, y1 = y0 + rect.height;
  // The top edge gets t = 0, where GL puts the first row of the pixels. Each quad adds six
  // vertices of four floats.
  float q[] = {x0, y0, 0, 1, x1, y0, 1, 1, x0, y1, 0, 0, x0, y1, 0, 0, x1, y0, 1, 1, x1, y1, 1, 0};
  vertices.insert(vertices.end(), std::begin(q), std::end(q));
}

GLuint QuadBuffer(const std::vector<float>& vertices, int width, int height) {
  GLuint vbo;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);
  return vbo;
}

void DrawQuads(const std::vector<GLuint>& textures) {
  for (std::size_t i = 0; i < textures.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    // Quad 2 starts at vertex 12, so textures must hold one entry per quad in the buffer's order.
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), 6);
  }
}

RenderTarget MakeRenderTarget(int width, int height) {
  RenderTarget target;
  glGenTextures(1, &target.texture);
  glBindTexture(GL_TEXTURE_2D, target.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
  return target;
}

void DeleteRenderTarget(RenderTarget& target) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &target.framebuffer);
  glDeleteTextures(1, &target.texture);
  target = {};
}

// Members are built in declaration order, so the world's queue exists before the client and the
// fetch that take it.
GameServices::GameServices(const fs::path& data, const fs::path& cacheDir, const fs::path& resources)
    : prefs(data / "preferences.json"),
      cache(cacheDir),
      builtIn(resources.empty() ? nullptr : std::make_unique<Resources>(resources)),
      http(std::make_unique<HttpClient>(world.mainQueue())),
      fetch(*http, cache, world.mainQueue()) {
  IoServices::Install({&prefs, &cache, http.get(), &fetch, builtIn.get()});
}

GameServices::~GameServices() {
  // Quit is sent while the client and the installed services still exist, so whatever reacts to it
  // can use them.
  world.SendQuit();
  http.reset();
  IoServices::Uninstall();
}

void RunToMainMenu(World& world, bool coverGone) {
  world.LoadScene(kStartScene);
  // Without coverGone this returns as soon as the scene's name matches, even if the cover is still
  // showing.
  while (world.sceneName() != kMainMenuScene || (coverGone && world.FindActive("Cover"))) {
    world.Frame();
    if (world.FindActive("ContinuePanel") && Warning::Instance) Warning::Instance->DoAction();
  }
}

}  // namespace plumora::bench
