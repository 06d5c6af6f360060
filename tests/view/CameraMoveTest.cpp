// The camera's zoom, pan and clamp in a small world of their own, driven
// through the platform's pointer and wheel events (headless).

#include "view/CameraMove.h"

#include <gtest/gtest.h>

#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "tests/testkit/HeadlessWorld.h"
#include "view/ViewPanels.h"
#include "widgets/Layout.h"

namespace plumora {
namespace {

class CameraMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    ASSERT_TRUE(platform.Open());
    w->SetPlatform(&platform);
    World::BuildScope scope(w.world());
    Object* canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    Object* surface = w->CreateObject("Stage", canvas);
    surface->AddComponent<RectTransform>()->Stretch();
    surface->AddComponent<UiImage>()->color = {1, 1, 1, 0};
    auto* drag = surface->AddComponent<DragTrigger>();
    Object* place = Panel(w.world(), canvas, "ZoomPlace", Place::At(Anchor::TopRight, {130, 760}, {20, 190}));
    ZoomControls controls = BuildZoomSlider(w.world(), place);
    Slider* zoom = controls.slider;

    Object* boundsObj = w->CreateObject("CameraBounds");
    boundsObj->localPosition = {-8, -10, 0};
    bounds = boundsObj->AddComponent<CameraBounds>();
    bounds->pointa = {8, 10, 0};

    camObj = w->CreateObject("Main Camera");
    camObj->localPosition = {0, 0, -10};
    cam = camObj->AddComponent<Camera>();
    move = camObj->AddComponent<CameraMove>();
    move->slider = zoom;
    move->bounds = bounds;
    zoom->onValueChanged.AddSceneBinding([this](float) { move->CameraZoom(); });
    controls.zoomIn->onClick.AddSceneBinding(Bind(move, &CameraMove::ZoomIn));
    controls.zoomOut->onClick.AddSceneBinding(Bind(move, &CameraMove::ZoomOut));
    drag->onBeginDrag.AddSceneBinding(Bind(move, &CameraMove::BeginDrag));
    drag->onEndDrag.AddSceneBinding(Bind(move, &CameraMove::EndDrag));
  }
  void TearDown() override { Input::Reset(); }

  // A finger drag on the stage in window pixels: press, `frames` moves of
  // `step` each (one a frame), release.
  void Drag(Vec2 from, Vec2 step, int frames, const std::function<void(int)>& eachFrame = nullptr) {
    platform.InjectPointer(PointerAction::Move, from);
    platform.InjectPointer(PointerAction::Down, from);
    w.Step();
    Vec2 p = from;
    for (int i = 0; i < frames; ++i) {
      p = {p.x + step.x, p.y + step.y};
      platform.InjectPointer(PointerAction::Move, p);
      w.Step();
      if (eachFrame) eachFrame(i);
    }
    platform.InjectPointer(PointerAction::Up, p);
    w.Step();
  }
  Rect View() { return cam->ViewRect(); }
  // A click at the middle of the named object, in window pixels (540 x 960: half the canvas).
  void Click(const std::string& name) {
    Rect r = RectOf(*w->FindActive(name));
    Vec2 at{(r.x + r.width / 2) / 2, (1920 - (r.y + r.height / 2)) / 2};
    platform.InjectPointer(PointerAction::Move, at);
    platform.InjectPointer(PointerAction::Down, at);
    w.Step();
    platform.InjectPointer(PointerAction::Up, at);
    w.Step();
  }

  testkit::HeadlessWorld w;
  Platform platform{PlatformOptions{540, 960, true}};
  Object* camObj = nullptr;
  Camera* cam = nullptr;
  CameraMove* move = nullptr;
  CameraBounds* bounds = nullptr;
};

TEST_F(CameraMoveTest, TheSliderStartsAtSeventyPercentAndTheWheelAndPinchMoveIt) {
  w.Step();
  EXPECT_FLOAT_EQ(move->slider->normalizedValue(), 0.7f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 7.15f);

  platform.InjectWheel(2);  // two steps away from the player: closer
  w.Step();
  EXPECT_FLOAT_EQ(move->slider->normalizedValue(), 0.6f) << "the slider follows the wheel";
  EXPECT_FLOAT_EQ(cam->orthographicSize, 0.5f + 9.5f * 0.6f);
  platform.InjectPinch(0.1f);  // fingers apart by a tenth of the screen: closer still
  w.Step();
  EXPECT_FLOAT_EQ(move->slider->normalizedValue(), 0.45f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 0.5f + 9.5f * 0.45f);
  platform.InjectWheel(-20);
  w.Step();
  EXPECT_FLOAT_EQ(move->slider->normalizedValue(), 1.f) << "within the slider's range";
  EXPECT_FLOAT_EQ(cam->orthographicSize, 10.f);
}

TEST_F(CameraMoveTest, TheDraggedPictureFollowsTheFingerAndTheRightEdgeIsPutBackInTheSameFrame) {
  w.Step();
  float before = camObj->localPosition.x;
  Drag({300, 500}, {-10, 0}, 3);
  EXPECT_GT(camObj->localPosition.x, before) << "a finger moving left shows what lies to the right";

  float worst = -100;
  Drag({400, 500}, {-60, 0}, 12, [&](int) { worst = std::max(worst, View().x + View().width); });
  EXPECT_LE(worst, 8 + 1e-4f) << "the view's right edge never ended a frame beyond the bound";
  EXPECT_NEAR(View().x + View().width, 8, 1e-4f);
  EXPECT_EQ(camObj->localPosition.z, -10) << "z is never changed";
}

TEST_F(CameraMoveTest, AnEdgeExactlyOnABoundIsLeftAlone) {
  w.Step();
  cam->orthographicSize = 8;  // half the view: 4.5 wide, 8 high (a 9 : 16 screen), exact in binary
  const Vec2 cases[] = {{3.5f, 2}, {-3.5f, -2}};  // right and top edges on the bounds; left and bottom
  for (Vec2 c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    camObj->localPosition = {c.x, c.y, -10};
    w.Step(3);
    EXPECT_EQ(camObj->localPosition.x, c.x);
    EXPECT_EQ(camObj->localPosition.y, c.y);
    EXPECT_FALSE(move->lfxmax || move->lfxmin || move->lfymax || move->lfymin) << "no edge counted as clamped";
  }
}

TEST_F(CameraMoveTest, AViewWiderThanTheAreaIsCentredAndStaysStill) {
  bounds->object().localPosition = {-4, -6, 0};
  bounds->pointa = {4, 6, 0};
  w.Step();
  camObj->localPosition = {1, 0.5f, -10};
  // Zoom all the way out: drag the slider's handle up past its top. The view
  // (11.25 x 20) then exceeds the area (8 x 12) on both axes.
  Rect r = RectOf(*w->FindActive("Zoom"));
  auto window = [](Vec2 canvas) { return Vec2{canvas.x / 2, (1920 - canvas.y) / 2}; };  // 540 x 960: half scale
  Vec2 inside = window({r.x + r.width / 2, r.y + r.height / 2});
  platform.InjectPointer(PointerAction::Move, inside);
  platform.InjectPointer(PointerAction::Down, inside);
  w.Step();
  platform.InjectPointer(PointerAction::Move, window({r.x + r.width / 2, r.y + r.height + 100}));
  w.Step();
  platform.InjectPointer(PointerAction::Up, window({r.x + r.width / 2, r.y + r.height + 100}));
  ASSERT_FLOAT_EQ(cam->orthographicSize, 10);
  for (int frame = 0; frame < 5; ++frame) {
    w.Step();
    EXPECT_EQ(camObj->localPosition.x, 0) << "frame " << frame;
    EXPECT_EQ(camObj->localPosition.y, 0) << "frame " << frame;
  }
}

TEST_F(CameraMoveTest, ASecondBeginWithoutAnEndDoesNotDoubleTheSpeed) {
  w.Step();
  cam->orthographicSize = 2;  // small, so the bounds stay out of the way
  Drag({270, 480}, {-5, 3}, 10);
  Vec3 once = camObj->localPosition;
  ASSERT_NE(once.x, 0);

  camObj->localPosition = {0, 0, -10};
  Drag({270, 480}, {-5, 3}, 10, [&](int i) {
    if (i == 3) move->BeginDrag();  // a begin that never got its end
  });
  EXPECT_FLOAT_EQ(camObj->localPosition.x, once.x);
  EXPECT_FLOAT_EQ(camObj->localPosition.y, once.y);
  w.Step(3);
  EXPECT_FALSE(move->isDrag);
  EXPECT_FLOAT_EQ(camObj->localPosition.x, once.x) << "the drag ended with the release";
}

TEST_F(CameraMoveTest, ThePlusAndMinusButtonsStepTheSlider) {
  w.Step();
  struct Case {
    const char* button;
    float value;
  };
  const Case cases[] = {{"ZoomIn", 0.6f}, {"ZoomIn", 0.5f}, {"ZoomOut", 0.6f}, {"ZoomOut", 0.7f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Click(c.button);
    EXPECT_NEAR(move->slider->normalizedValue(), c.value, 1e-5f);
    EXPECT_NEAR(cam->orthographicSize, 0.5f + 9.5f * c.value, 1e-4f) << "the zoom follows the slider";
  }
  for (int i = 0; i < 12; ++i) Click("ZoomOut");
  EXPECT_FLOAT_EQ(move->slider->normalizedValue(), 1.f) << "within the slider's range";
}

// The closest zoom still shows the head: the slider's bottom is the size at
// which the view is minView wide (the narrower side of a portrait screen),
// and the whole slider is used, with no dead stretch at its bottom.
TEST_F(CameraMoveTest, TheClosestZoomKeepsTheHeadInView) {
  move->minView = {7.4f, 5.8f};
  w.Step();
  move->slider->SetNormalizedValue(0);
  w.Step();
  EXPECT_NEAR(View().width, 7.4f, 1e-3f);
  EXPECT_GE(View().height, 5.8f);
  move->slider->SetNormalizedValue(0.1f);
  w.Step();
  EXPECT_GT(View().width, 7.4f + 0.1f) << "a step up the slider zooms out at once";
  move->slider->SetNormalizedValue(1);
  w.Step();
  EXPECT_FLOAT_EQ(cam->orthographicSize, 10.f);
}

// Fitted to its bounds, the farthest zoom shows the whole area along one
// side (its height on this 9 : 16 screen) and nothing beside it.
TEST_F(CameraMoveTest, AFittedViewNeverGrowsPastItsBounds) {
  move->fitBounds = true;
  bounds->object().localPosition = {-8, -6, 0};  // 16 x 12: wider than the view's 9 : 16
  bounds->pointa = {8, 6, 0};
  w.Step();
  for (float v : {1.f, 0.9f, 0.5f}) {
    SCOPED_TRACE(v);
    move->slider->SetNormalizedValue(v);
    w.Step();
    EXPECT_LE(View().width, 16 + 1e-3f);
    EXPECT_LE(View().height, 12 + 1e-3f);
    EXPECT_GE(View().x, -8 - 1e-3f);
    EXPECT_LE(View().x + View().width, 8 + 1e-3f);
  }
  move->slider->SetNormalizedValue(1);
  w.Step();
  EXPECT_NEAR(View().height, 12, 1e-3f) << "the slider's top is the whole height";
}

TEST_F(CameraMoveTest, AStartSizeSetsTheSliderToIt) {
  move->startSize = 7.5f;
  w.Step();
  EXPECT_NEAR(cam->orthographicSize, 7.5f, 1e-4f);
  EXPECT_NEAR(move->slider->normalizedValue(), (7.5f - 0.5f) / 9.5f, 1e-5f);
}

// Each edge: a view beyond it rests on the bound in the same frame; a view
// then put beyond the opposite edge is left there for one frame (the clamp
// skips the edge opposite the one clamped the frame before) and rests on
// that bound the frame after.
TEST_F(CameraMoveTest, EachEdgeRestsOnItsBoundAndTheOppositeEdgeWaitsAFrame) {
  struct Case {
    const char* edge;
    Vec2 beyond, opposite;              // camera positions past this edge, past the opposite one
    float (*side)(const Rect&);         // the view's coordinate on this edge
    float (*other)(const Rect&);        // ... on the opposite edge
    float bound, otherBound;
  };
  auto right = [](const Rect& r) { return r.x + r.width; };
  auto left = [](const Rect& r) { return r.x; };
  auto top = [](const Rect& r) { return r.y + r.height; };
  auto bottom = [](const Rect& r) { return r.y; };
  const Case cases[] = {
      {"right", {8, 0}, {-8, 0}, right, left, 8, -8},
      {"left", {-8, 0}, {8, 0}, left, right, -8, 8},
      {"top", {0, 10}, {0, -10}, top, bottom, 10, -10},
      {"bottom", {0, -10}, {0, 10}, bottom, top, -10, 10},
  };
  w.Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    cam->orthographicSize = 2;  // 2.25 x 4: far inside the area
    camObj->localPosition = {0, 0, -10};
    w.Step(2);
    camObj->localPosition = {c.beyond.x, c.beyond.y, -10};
    w.Step();
    EXPECT_NEAR(c.side(View()), c.bound, 1e-4f) << "put back onto the bound in the same frame";
    camObj->localPosition = {c.opposite.x, c.opposite.y, -10};
    w.Step();
    EXPECT_GT(std::abs(c.other(View())), std::abs(c.otherBound) + 0.5f) << "skipped the frame after";
    w.Step();
    EXPECT_NEAR(c.other(View()), c.otherBound, 1e-4f) << "then put back";
  }
}

}  // namespace
}  // namespace plumora
