#pragma once
// Screenshots of the real game drawn offscreen (SDL's offscreen driver, EGL
// on Mesa's software rasteriser), written to <build>/screenshots, 540 x 960.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/platform/Platform.h"
#include "tests/scenes/MenuWorld.h"

namespace plumora::testkit {

template <class WorldT>
class Shots : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Keeps SDL's video (and the GL driver) loaded for the whole program, so
    // that driver-held memory is the driver's at exit.
    static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)videoHeld;
    PlatformOptions o;
    o.width = 540;
    o.height = 960;
    o.vsync = false;
    platform = std::make_unique<Platform>(o);
    if (!platform->Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform->error();
  }
  void TearDown() override {
    if (platform) m.net.world().SetPlatform(nullptr);
    platform.reset();
  }

  // Serves the packed demo content when the build has made it; false otherwise.
  bool UseDemo() {
    auto demo = BinaryDir() / "served" / "plumora-4";
    if (!std::filesystem::exists(demo / "gamesetting")) return false;
    std::filesystem::copy(demo, m.net.served(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return true;
  }

  // Draws a few frames (the looks' clips settle) and writes the picture.
  Image Shoot(const std::string& name, int frames = 20) {
    for (int i = 0; i < frames; ++i) m.net.headless().Step();
    auto image = platform->CaptureFrame(m.net.world());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    auto dir = BinaryDir() / "screenshots";
    std::filesystem::create_directories(dir);
    WritePng(dir / name, *image);
    EXPECT_TRUE(std::filesystem::exists(dir / name));
    return *image;
  }

  // The colour of the canvas point (x, y up) in a 540 x 960 picture.
  static const std::uint8_t* At(const Image& img, float x, float y) {
    return img.At(static_cast<int>(x / 2), static_cast<int>((1920 - y) / 2));
  }

  WorldT m;
  std::unique_ptr<Platform> platform;
};

}  // namespace plumora::testkit
