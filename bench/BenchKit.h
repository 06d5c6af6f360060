#pragma once
// What the benchmarks share: clocks and medians, the bare GL baseline they
// measure the engine against (one quad program, textures uploaded as the
// engine uploads them, a framebuffer target, one draw call per quad), and the
// game's io services over a data folder, a bundle cache and a content address.
// Everything here runs on the main thread of a benchmark program.

#include <GLES2/gl2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Image.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "engine/io/Sprite.h"

namespace plumora {
class Platform;
struct PlatformOptions;
}

namespace plumora::bench {

// Wall clock and the calling thread's CPU time, in milliseconds.
double NowMs();
double ThreadMs();
// The middle value of the samples (the upper one of an even count); 0 for none.
double Median(std::vector<double> samples);

// A folder of the system's temporary folder for this run: <temp>/<prefix>-<pid>.
std::filesystem::path RunFolder(const std::string& prefix);

// Whether `served` holds the build's packed demo content ("plumora-4" inside);
// when it does not, says so on stderr.
bool DemoContentPacked(const std::filesystem::path& served);

// Opens the platform's window; on failure prints "no GL ES 2 context: <why>" and returns false.
bool OpenPlatform(Platform& platform);
// The platform as a player's run has it, for benches that pace their own
// frames: no wait for the display, unchanged frames skipped, uploads spread
// over 8 ms a frame.
PlatformOptions PlayerRunOptions();

// Main-thread times of `frames` frames of the world, each finished with glFinish:
// the wall time and the thread's CPU time of each, in milliseconds.
struct FrameTimes {
  std::vector<double> wall, cpu;
};
FrameTimes TimeFrames(World& world, int frames);

// ---- The bare GL baseline ----

// Where a sprite of a generated scene stands, in world units, and which picture it shows.
struct Placement {
  float x, y, z;
  int picture;
};
// `count` placements from the engine's random numbers seeded with 7 (the same
// scene every run): x within +-xRange / 100, y within +-yRange / 100, z from
// `count` down to 1 (back to front), the pictures in turn.
std::vector<Placement> Scatter(int count, int pictures, int xRange, int yRange);

// The vertex shader of every bare quad: attributes p (position, world units) and
// t (texture coordinate) at 0 and 1, uniform m = (scale x, scale y, offset x, offset y).
extern const char* const kQuadVertexShader;
// Samples the texture as it is.
extern const char* const kPlainFragmentShader;

// kQuadVertexShader with `fragmentShader`, attributes bound, linked.
GLuint QuadProgram(const char* fragmentShader);
// Sets m for an orthographic view of half height `halfHeight` on a width x height
// target, looking at (eyeX, eyeY).
void SetQuadView(GLuint program, float halfHeight, int width, int height, float eyeX = 0, float eyeY = 0);

// A texture of the picture, linear and clamped, as the engine makes its own.
GLuint UploadTexture(const Image& image);

// One texture per picture, in the pictures' order.
std::vector<GLuint> UploadTextures(const std::vector<SpriteRef>& pictures);
// The placed pictures as quads (the sprite's size over `ppu` in world units,
// centred on the placement) and the texture of each, for QuadBuffer and DrawQuads.
struct PlacedQuads {
  std::vector<float> vertices;
  std::vector<GLuint> textures;
};
PlacedQuads PlaceQuads(const std::vector<SpriteRef>& pictures, const std::vector<GLuint>& pictureTextures,
                       const std::vector<Placement>& places, float ppu);

// Two triangles (p, t interleaved) covering `rect`, the picture upright.
void AppendQuad(std::vector<float>& vertices, const Rect& rect);
// A vertex buffer of the quads, bound with the attributes set up for them,
// blending on and the viewport at width x height. Delete it with glDeleteBuffers.
GLuint QuadBuffer(const std::vector<float>& vertices, int width, int height);
// Quad i drawn with texture textures[i], back to front as the list goes.
void DrawQuads(const std::vector<GLuint>& textures);

// A colour texture of width x height with a framebuffer drawing into it, bound.
struct RenderTarget {
  GLuint texture = 0;
  GLuint framebuffer = 0;
};
RenderTarget MakeRenderTarget(int width, int height);
// Binds the window's framebuffer again and deletes the target.
void DeleteRenderTarget(RenderTarget& target);

// ---- The game over folders ----

// The services a start of the game uses: preferences in <data>/preferences.json,
// the bundle cache, built-in resources (none when `resources` is empty), a
// world, its HTTP client and bundle fetch, installed as the IoServices while
// this lives. Its end quits the world, stops the HTTP client and uninstalls them.
class GameServices {
 public:
  GameServices(const std::filesystem::path& data, const std::filesystem::path& cacheDir,
               const std::filesystem::path& resources);
  ~GameServices();
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  Preferences prefs;
  BundleCache cache;
  std::unique_ptr<Resources> builtIn;
  World world;
  std::unique_ptr<HttpClient> http;
  BundleFetch fetch;
};

// Frames from the start scene until "MainMenu" is loaded (and, with `coverGone`,
// its transition cover has gone), answering the continue dialog as a player would.
void RunToMainMenu(World& world, bool coverGone);

}  // namespace plumora::bench
