// How much world a window camera shows on screens of other shapes than 9 : 16.

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

// A tall screen gives its extra height to the view, a wide one its extra
// width: the world keeps its scale, so a view never gets narrower than on a
// 9 : 16 screen, for a camera filling the screen and for one above a panel of
// fixed height (its rect is the part above the panel).
TEST(Camera, TheWorldKeepsItsScaleOnOtherScreenShapes) {
  testkit::HeadlessWorld w;
  auto* camera = w->CreateObject("Camera")->AddComponent<Camera>();
  camera->orthographicSize = 7;
  const float panel = 800;  // canvas units under the partial view
  struct Case {
    int width, height;
    bool abovePanel;
  };
  const Case cases[] = {{540, 960, false}, {540, 1170, false}, {1280, 720, false},
                        {540, 960, true},  {540, 1170, true},  {1280, 720, true}};
  auto worldPerUnit = [&] { return 2 * camera->HalfHeight() / (camera->rect.height * RectTransform::CanvasSize().y); };
  float reference[2] = {0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.abovePanel ? " above a panel" : ""));
    Screen::Set(c.width, c.height);
    Vec2 canvas = RectTransform::CanvasSize();
    camera->rect = c.abovePanel ? Rect{0, panel / canvas.y, 1, 1 - panel / canvas.y} : Rect{0, 0, 1, 1};
    float& ref = reference[c.abovePanel];
    if (c.width == 540 && c.height == 960) {
      EXPECT_FLOAT_EQ(camera->HalfHeight(), 7) << "orthographicSize on 9 : 16";
      ref = worldPerUnit();
    }
    EXPECT_NEAR(worldPerUnit(), ref, ref * 1e-3f) << "the same world per canvas unit";
    EXPECT_NEAR(camera->HalfWidth() * 2, ref * canvas.x, ref * 2) << "the view is as wide as the canvas";
  }
  Screen::Set(540, 960);
}

// A landscape scene's canvas lower than the reference (its panels at the
// side): the view is the window's whole height, `orthographicSize` its half,
// with no height taken off for panels that are not there.
TEST(Camera, ALowLandscapeCanvasKeepsTheSize) {
  testkit::HeadlessWorld w;
  auto* camera = w->CreateObject("Camera")->AddComponent<Camera>();
  camera->orthographicSize = 7;
  Screen::SetWideCanvasHeight(1440);
  Screen::Set(1280, 720);
  EXPECT_FLOAT_EQ(RectTransform::CanvasSize().y, 1440);
  EXPECT_FLOAT_EQ(camera->HalfHeight(), 7);
  camera->rect = {0, 0, 0.5f, 1};
  EXPECT_FLOAT_EQ(camera->HalfHeight(), 7);
  EXPECT_FLOAT_EQ(camera->HalfWidth(), 7 * 640.f / 720.f);
  Screen::SetWideCanvasHeight(RectTransform::kReferenceSize.y);
  Screen::Set(540, 960);
}

}  // namespace
}  // namespace plumora
