// A Save press of the capture panel, end to end: from the dialog's Yes until
// the gallery's message shows, frames stepping meanwhile. It stores the
// shown picture as the stage's cover (PNG, Base64, preferences) and renders
// a fresh picture of the 800 x 1000 capture target, encodes it and writes it
// into the gallery (ScreenCamera, DesktopGallery). Next to it the bare work
// with the same libraries, in one thread: the cover's libpng encode and
// Base64, one render into a GL framebuffer of the same size drawing the same
// textured quads, one glReadPixels, one libpng encode with the same settings,
// one file written and flushed. Also printed: the longest frame of each
// press, the time the main thread is held (the player sees it as a freeze).
// Offscreen; prints the medians and the end-to-end ratio.
//
//   bench_capture_save [pictures]     (SDL_VIDEODRIVER defaults to offscreen)

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/BenchKit.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Base64.h"
#include "engine/io/IoServices.h"
#include "engine/io/Png.h"
#include "engine/io/WorkerPool.h"
#include "engine/io/Preferences.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/platform/DemoScene.h"
#include "view/ScreenCamera.h"
#include "widgets/Warning.h"
#include "widgets/WidgetPrefabs.h"

using namespace plumora;
using namespace plumora::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kSprites = 200;
constexpr int kPictures = 10;
constexpr float kPpu = 64;
constexpr int kWidth = 800, kHeight = 1000;
constexpr float kSize = 7.15f;

void AppendPng(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// libpng with the save's settings (ScreenCamera::kSaveLevel, RGBA, no extra chunks).
std::vector<std::uint8_t> BareEncode(const std::vector<std::uint8_t>& rgba, bool bottomUp) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_compression_level(png, ScreenCamera::kSaveLevel);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y)
    rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(bottomUp ? kHeight - 1 - y : y) * kWidth * 4);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BareWrite(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
}

// The baseline: what any GL program must do to take and keep this picture.
std::vector<double> BareCapture(const std::vector<SpriteRef>& pictures, const std::vector<Placement>& places,
                                int count, const fs::path& folder) {
  GLuint prog = QuadProgram(kPlainFragmentShader);
  std::vector<GLuint> tex = UploadTextures(pictures);
  RenderTarget target = MakeRenderTarget(kWidth, kHeight);
  PlacedQuads quads = PlaceQuads(pictures, tex, places, kPpu);
  SetQuadView(prog, kSize, kWidth, kHeight);
  GLuint vbo = QuadBuffer(quads.vertices, kWidth, kHeight);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  // The shown picture, read back once before the presses (the capture).
  glClearColor(0.2f, 0.2f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawQuads(quads.textures);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const std::vector<std::uint8_t> shown = pixels;
  std::string cover;
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    double t0 = NowMs();
    cover = EncodeBase64(BareEncode(shown, true));
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuads(quads.textures);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    BareWrite(folder / ("bare_" + std::to_string(i) + ".png"), BareEncode(pixels, true));
    times.push_back(NowMs() - t0);
  }
  DeleteRenderTarget(target);
  glDeleteBuffers(1, &vbo);
  glDeleteTextures(static_cast<GLsizei>(tex.size()), tex.data());
  glDeleteProgram(prog);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetStderr(false);
  PlatformOptions o;
  o.vsync = false;
  Platform platform(o);
  if (!OpenPlatform(platform)) return 1;
  fs::path folder = RunFolder("plumora-bench-capture");
  fs::create_directories(folder);

  std::vector<SpriteRef> pictures;
  for (int i = 0; i < kPictures; ++i)
    pictures.push_back(i % 2 ? demo::ToneFlower(96 + 8 * i, kPpu)
                             : demo::Disc(96 + 8 * i, static_cast<std::uint8_t>(120 + 12 * i), 180, 220, kPpu));
  const std::vector<Placement> places = Scatter(kSprites, kPictures, 560, 680);

  std::vector<double> engine, longest, press;
  std::size_t engineBytes = 0;
  {
    Preferences prefs(folder / "prefs.json");
    IoServices::Install({&prefs, nullptr, nullptr, nullptr, nullptr});
    World world;
    world.SetPlatform(&platform);
    DesktopGallery gallery(folder, world.mainQueue());
    DeviceServices::Install({&gallery, nullptr, "Plumora"});
    Object* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    Warning* dialog = BuildDialog(world, canvas);
    Object* camObj = world.CreateObject("CaptureCamera");
    camObj->localPosition = {0, 0, -10};
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = kSize;
    cam->backgroundColor = {0.2f, 0.2f, 0.2f, 1};
    cam->enabled = false;
    cam->targetTexture = MakeRenderTexture(kWidth, kHeight);
    auto* shot = camObj->AddComponent<ScreenCamera>();
    for (int i = 0; i < kSprites; ++i) {
      Object* s = world.CreateObject("Sprite " + std::to_string(i));
      s->localPosition = {places[i].x, places[i].y, places[i].z};
      s->AddComponent<SpriteRenderer>()->sprite = pictures[places[i].picture];
    }
    for (int f = 0; f < 3; ++f) world.Frame();
    shot->ReadTexture();  // textures uploaded once
    {
      // The choice of level: both pictures of a save, the old way (level 9,
      // one after the other) next to each level encoded side by side.
      TextureRef picture = shot->ReadTexture();
      const Image& image = *picture->image;
      std::vector<double> old;
      for (int i = 0; i < count; ++i) {
        double t0 = NowMs();
        EncodeBase64(EncodePng(image, 9));
        EncodePng(image, 9);
        old.push_back(NowMs() - t0);
      }
      std::printf("old way: two level-9 encodes one after the other:   median %.2f ms (%zu bytes)\n", Median(old),
                  EncodePng(image, 9).size());
      for (int level : {1, 3, 6, 9}) {
        std::vector<double> both;
        std::size_t bytes = 0;
        for (int i = 0; i < count; ++i) {
          double t0 = NowMs();
          auto a = WorkerPool::Shared().Submit([&] { return EncodeBase64(EncodePng(image, level)); });
          auto b = WorkerPool::Shared().Submit([&] { return EncodePng(image, level); });
          a.get();
          bytes = b.get().size();
          both.push_back(NowMs() - t0);
        }
        std::printf("level %d, two encodes side by side:                 median %.2f ms (%zu bytes)\n", level,
                    Median(both), bytes);
      }
    }
    for (int i = 0; i < count; ++i) {
      double p0 = NowMs();
      shot->CallCapture();
      world.Frame();
      press.push_back(NowMs() - p0);
      shot->CallSaveScreenShotToDevice();
      double t0 = NowMs(), worst = 0;
      dialog->DoAction();  // Yes
      for (;;) {
        double f0 = NowMs();
        world.Frame();
        worst = std::max(worst, NowMs() - f0);
        if (dialog->description->text.rfind("saved to ", 0) == 0) break;
      }
      engine.push_back(NowMs() - t0);
      longest.push_back(worst);
      dialog->DoAction();  // OK
    }
    for (auto& e : fs::directory_iterator(folder / "Plumora")) engineBytes = fs::file_size(e.path());
    DeviceServices::Uninstall();
    IoServices::Uninstall();
    world.SetPlatform(nullptr);
  }
  std::vector<double> bare = BareCapture(pictures, places, count, folder);
  std::size_t bareBytes = fs::file_size(folder / "bare_0.png");

  double me = Median(engine), mb = Median(bare);
  std::printf("%d pictures of %dx%d each, %d sprites\n", count, kWidth, kHeight, kSprites);
  std::printf("engine: Save press, Yes until the gallery's message:        median %.2f ms (%zu bytes)\n", me,
              engineBytes);
  std::printf("  its longest frame (main thread held):                     median %.2f ms, worst %.2f ms\n",
              Median(longest), *std::max_element(longest.begin(), longest.end()));
  std::printf("Camera press and its frame:                                  median %.2f ms, worst %.2f ms\n",
              Median(press), *std::max_element(press.begin(), press.end()));
  std::printf("bare: cover libpng + Base64, FBO render + glReadPixels +\n"
              "      libpng + write/fsync, one thread:                      median %.2f ms (%zu bytes)\n",
              mb, bareBytes);
  std::printf("ratio engine / bare (end to end): %.2f (goal <= 1.3)\n", mb > 0 ? me / mb : 0);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
