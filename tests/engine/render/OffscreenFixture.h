#pragma once
// A headless world drawn by a real offscreen window (SDL's offscreen driver,
// EGL on Mesa's software rasteriser). Tests skip, saying why, on a machine
// where no ES 2 context can be made.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/io/Sprite.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora::testkit {

// Keeps SDL's offscreen video (and the GL driver) loaded for the whole test
// program, so that driver-held memory is attributed to the driver at exit.
// Call before opening a Platform.
inline void HoldOffscreenVideo() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  (void)videoHeld;
}

class OffscreenTest : public ::testing::Test {
 protected:
  void Open(int width, int height, bool skipUnchangedFrames = false) {
    HoldOffscreenVideo();
    PlatformOptions o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    o.skipUnchangedFrames = skipUnchangedFrames;
    platform_ = std::make_unique<Platform>(o);
    if (!platform_->Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform_->error();
    world_->SetPlatform(platform_.get());
  }
  void TearDown() override {
    world_->SetPlatform(nullptr);
    platform_.reset();
  }
  Image Capture() {
    auto image = platform_->CaptureFrame(world_.world());
    EXPECT_TRUE(image.has_value());
    return image ? *image : Image{};
  }

  HeadlessWorld world_;
  std::unique_ptr<Platform> platform_;
};

// A sprite made from pixels; pivot centred.
inline SpriteRef MakeSprite(Image image, float pixelsPerUnit = 1) {
  auto s = std::make_shared<Sprite>();
  s->name = "test";
  s->pixelsPerUnit = pixelsPerUnit;
  s->image = std::make_shared<const Image>(std::move(image));
  return SpriteRef(s, nullptr);
}

inline Image Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = img.At(x, y);
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  return img;
}

// A window camera `size` world units from its centre to the top, dark blue behind.
inline Camera* AddCamera(World& w, float size, Vec3 at = {0, 0, -10}) {
  Object* o = w.CreateObject("Camera");
  o->localPosition = at;
  auto* c = o->AddComponent<Camera>();
  c->orthographicSize = size;
  c->backgroundColor = Color::FromBytes(10, 20, 30);
  return c;
}

inline SpriteRenderer* AddSprite(World& w, const char* name, SpriteRef sprite, Vec3 at, Object* parent = nullptr) {
  Object* o = w.CreateObject(name, parent);
  o->localPosition = at;
  auto* r = o->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  return r;
}

}  // namespace plumora::testkit
