#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/Png.h"
#include "engine/render/GlRenderer.h"
#include "tests/engine/platform/DemoScene.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

class DemoTest : public testkit::OffscreenTest {
 protected:
  void SetUp() override { Open(540, 960); }
  void Save(const Image& image, const std::string& name) {
    auto dir = testkit::BinaryDir() / "screenshots";
    std::filesystem::create_directories(dir);
    auto png = EncodePng(image);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                       static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(std::filesystem::exists(dir / name));
  }
};

int DarkPixels(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (img.At(x, y)[0] < 120) ++n;
  return n;
}

TEST_F(DemoTest, DemoSceneRendersWithDialogOpen) {
  demo::BuildWorld(world_.world());
  demo::BuildUi(world_.world(), true);
  world_.Step(3);
  Image shot = Capture();
  Save(shot, "render_demo.png");
  // The card (860 x 560 at the centre): white at its middle, with the wrapped message in its upper part.
  const auto* mid = shot.At(270, 480 + 10);
  EXPECT_EQ(mid[0], 255);
  EXPECT_EQ(mid[1], 255);
  EXPECT_GT(DarkPixels(shot, 60, 350, 480, 440), 400) << "message text";
  // Two button labels on the card's lower part.
  EXPECT_GT(DarkPixels(shot, 340, 540, 390, 575), 20) << "the No label";
  // Outside the card the scene is dimmed.
  EXPECT_LT(shot.At(270, 5)[0], 160);
}

TEST_F(DemoTest, DemoSceneRendersWithoutDialog) {
  demo::BuildWorld(world_.world());
  demo::BuildUi(world_.world(), false);
  world_.Step(3);
  Image shot = Capture();
  Save(shot, "render_demo_nodialog.png");
  // The top bar is light, the capture preview frame shows the capture camera's white background.
  EXPECT_GT(shot.At(270, 10)[0], 200);
  // The main camera sees all ten sprites; the capture camera sees those near the flowers.
  EXPECT_GE(platform_->renderer()->lastFrame().sprites, 10 + 6);
}

}  // namespace
}  // namespace plumora
