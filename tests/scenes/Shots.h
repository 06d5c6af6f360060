#pragma once
// Screenshots of the real game drawn offscreen (SDL's offscreen driver, EGL
// on Mesa's software rasteriser), written to <build>/screenshots, 540 x 960.
//
//   ShotWindow       the offscreen window (a test without a GL ES 2 context is skipped)
//   Shots<W>         a W made by default, on its fixture content or, after UseDemo(), the demo's
//   DemoShots<W>     a W on the build's packed demo content and its resources, the window
//                    set as its platform (a test is skipped where the build has not packed it)

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/scenes/MenuWorld.h"

namespace plumora::testkit {

class ShotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    HoldOffscreenVideo();
    PlatformOptions o;
    o.width = 540;
    o.height = 960;
    o.vsync = false;
    platform = std::make_unique<Platform>(o);
    if (!platform->Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform->error();
  }

  // Takes the window away from the world (when there is one) and closes it.
  void Close(ContentWorld* net) {
    if (platform && net) net->world().SetPlatform(nullptr);
    platform.reset();
  }

  // Steps `frames` frames (slides and the looks' clips settle) and reads the window back.
  Image Capture(ContentWorld& net, int frames) {
    for (int i = 0; i < frames; ++i) net.headless().Step();
    auto image = platform->CaptureFrame(net.world());
    EXPECT_TRUE(image.has_value());
    return image ? *image : Image{};
  }

  // Writes the picture to <build>/screenshots/<name>.
  static void Keep(const std::string& name, const Image& image) {
    auto dir = BinaryDir() / "screenshots";
    std::filesystem::create_directories(dir);
    WritePng(dir / name, image);
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }

  // Draws a few frames and keeps the picture; an empty image when none could be read.
  Image Shoot(ContentWorld& net, const std::string& name, int frames = 20) {
    Image image = Capture(net, frames);
    if (image.Empty()) return {};
    Keep(name, image);
    return image;
  }

  // The colour of the canvas point (x, y up) in a 540 x 960 picture.
  static const std::uint8_t* At(const Image& img, float x, float y) {
    return img.At(static_cast<int>(x / 2), static_cast<int>((1920 - y) / 2));
  }

  std::unique_ptr<Platform> platform;
};

// The build's packed demo content, when it has made it.
inline bool DemoPacked() { return std::filesystem::exists(BinaryDir() / "served/plumora-4/gamesetting"); }
inline ContentWorld::Packed DemoContent() { return {BinaryDir() / "served", SourceDir() / "resources"}; }

template <class WorldT>
class Shots : public ShotWindow {
 protected:
  void TearDown() override { Close(&m.net); }

  // Serves the packed demo content when the build has made it; false otherwise.
  bool UseDemo() {
    if (!DemoPacked()) return false;
    std::filesystem::copy(DemoContent().root / "plumora-4", m.net.served(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return true;
  }

  Image Shoot(const std::string& name, int frames = 20) { return ShotWindow::Shoot(m.net, name, frames); }

  WorldT m;
};

template <class WorldT>
class DemoShots : public ShotWindow {
 protected:
  void SetUp() override {
    if (!DemoPacked()) GTEST_SKIP() << "the build has not packed the demo content";
    ShotWindow::SetUp();
    if (IsSkipped()) return;
    w = std::make_unique<WorldT>(DemoContent());
    w->net.world().SetPlatform(platform.get());
  }
  void TearDown() override { Close(w ? &w->net : nullptr); }

  Image Shoot(const std::string& name, int frames = 20) { return ShotWindow::Shoot(w->net, name, frames); }

  std::unique_ptr<WorldT> w;
};

}  // namespace plumora::testkit
