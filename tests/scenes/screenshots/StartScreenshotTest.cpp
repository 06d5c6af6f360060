// The start scene as the player sees it in the middle of the first download:
// drawn offscreen and written to <build>/screenshots/start_downloading.png.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fstream>

#include "content/StartControl.h"
#include "engine/io/Png.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "scenes/Scenes.h"
#include "tests/engine/render/DriverLeaks.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/testkit/ContentWorld.h"
#include "widgets/LoadingBar.h"

namespace plumora {
namespace {

TEST(StartScreenshot, MidDownloadShowsTheBarAndItsDetailLine) {
  testkit::HoldOffscreenVideo();
  testkit::ContentWorld net;
  // The stalled cover must stay stalled until the picture is taken: with the
  // tests' one-second stall time-out a loaded machine drew the retry dialog.
  HttpSettings patient = testkit::QuickHttp();
  patient.lowSpeedTime = std::chrono::seconds(600);
  net.UseHttp(patient);
  PlatformOptions options;
  options.vsync = false;
  Platform platform(options);
  if (!platform.Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform.error();
  net.world().SetPlatform(&platform);

  // The first cover stalls half way, so the bar stays where a player would see it.
  net.server().SetFault(testkit::ContentWorld::UrlPath("forest/forest_cover"), Fault::StallBody(std::nullopt));
  RegisterScenes(net.world(), SceneConfig{net.address()});
  ASSERT_TRUE(net.world().LoadScene(kStartScene));
  ASSERT_TRUE(net.RunUntil([&] { return net.world().FindActive("Continue") != nullptr; }));
  net.world().FindActive("Continue")->GetComponent<Button>()->Press();
  LoadingBar* bar = net.world().FindComponent<StartControl>()->loadingBar.get();
  auto midDownload = [&] {
    return bar->bar->value() > 0.2f && bar->loadDetail->text.rfind("Download cover assets (0/2)", 0) == 0 &&
           !net.world().FindActive("WarningPanel");  // no retry dialog
  };
  ASSERT_TRUE(net.RunUntil(midDownload));
  net.headless().Step(20);  // let the dialog's closing and any fades settle
  ASSERT_TRUE(midDownload()) << "still mid-download when the picture is taken";

  auto shot = platform.CaptureFrame(net.world());
  ASSERT_TRUE(shot.has_value());
  auto dir = testkit::BinaryDir() / "screenshots";
  std::filesystem::create_directories(dir);
  auto png = EncodePng(*shot);
  std::ofstream(dir / "start_downloading.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  // The bar: filled on the left, its track still showing on the right.
  Rect r = RectOf(bar->bar->object());
  CanvasViewport view{shot->width, shot->height};
  auto pixel = [&](float cx, float cy) {
    Vec2 s = view.CanvasToScreen({cx, cy});
    return shot->At(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  const std::uint8_t* filled = pixel(r.x + 20, r.y + r.height / 2);
  const std::uint8_t* empty = pixel(r.x + r.width - 20, r.y + r.height / 2);
  EXPECT_GT(std::abs(int(filled[1]) - int(empty[1])), 20) << "fill and track differ";
  // The detail line above the bar has dark text in it.
  Rect t = RectOf(bar->loadDetail->object());
  int dark = 0;
  for (float x = t.x; x < t.x + t.width; x += 4)
    for (float y = t.y; y < t.y + t.height; y += 4)
      if (pixel(x, y)[0] < 110) ++dark;
  EXPECT_GT(dark, 20);
  net.world().SetPlatform(nullptr);
}

}  // namespace
}  // namespace plumora
