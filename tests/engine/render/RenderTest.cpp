#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/io/Png.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/engine/render/DriverLeaks.h"

namespace plumora {
namespace {

using testkit::AddCamera;
using testkit::AddSprite;
using testkit::MakeSprite;
using testkit::OffscreenTest;
using testkit::Solid;

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const Image& img, int x, int y) {
  const auto* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}

// The window is 270 x 480: the reference canvas at a quarter (9 : 16),
// and one world unit is one pixel.
class PixelTest : public OffscreenTest {
 protected:
  void SetUp() override { Open(270, 480); }
};

// A picture drawn at an eighth of its size shows the average of its pixels,
// not a scatter of the ones that happen to fall under the screen's: fine
// stripes (two white columns in eight, then four black, then two white) come
// out an even grey.
TEST_F(PixelTest, PicturesDrawnMuchSmallerAreSampledFromTheirMipmaps) {
  Image stripes = Image::Make(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      auto* p = stripes.At(x, y);
      p[0] = p[1] = p[2] = (x % 8 < 2 || x % 8 >= 6) ? 255 : 0;
      p[3] = 255;
    }
  AddCamera(world_.world(), 240);
  AddSprite(world_.world(), "Stripes", MakeSprite(stripes, 8), {0, 0, 0});
  Image shot = Capture();
  // The 32 x 32 pixels of the picture, less a border.
  int lo = 255, hi = 0;
  for (int y = 230; y < 250; ++y)
    for (int x = 125; x < 145; ++x) {
      lo = std::min(lo, int(shot.At(x, y)[0]));
      hi = std::max(hi, int(shot.At(x, y)[0]));
    }
  EXPECT_GT(lo, 100);
  EXPECT_LT(hi, 155);
}

TEST_F(PixelTest, FourToneMapsGreyRampThroughTheFourStops) {
  Image ramp = Image::Make(256, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 256; ++x) {
      auto* p = ramp.At(x, y);
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x);
      p[3] = 255;
    }
  const Rgb dark{40, 20, 60}, shade{100, 60, 140}, base{200, 120, 180}, light{250, 230, 240};
  auto mat = std::make_shared<Material>(Material::kFourToneShader);
  mat->SetColor("_DarkColor", Color::FromBytes(dark.r, dark.g, dark.b));
  mat->SetColor("_ShadeColor", Color::FromBytes(shade.r, shade.g, shade.b));
  mat->SetColor("_BaseColor", Color::FromBytes(base.r, base.g, base.b));
  mat->SetColor("_LightColor", Color::FromBytes(light.r, light.g, light.b));
  AddCamera(world_.world(), 240);
  AddSprite(world_.world(), "Ramp", MakeSprite(ramp), {0, 0, 0})->material = mat;
  Image shot = Capture();
  ASSERT_EQ(shot.width, 270);

  auto lerp = [](Rgb a, Rgb b, double t) {
    return std::array<double, 3>{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
  };
  auto expected = [&](int value) {
    double v = value / 255.0 * 3;
    if (v < 1) return lerp(dark, shade, v);
    if (v < 2) return lerp(shade, base, v - 1);
    return lerp(base, light, v - 2);
  };
  // The stops (0, 85, 170, 255), the midpoints between them, and every value in between.
  struct Probe {
    int value;
    const char* what;
  };
  for (Probe probe : {Probe{0, "dark"}, {42, "dark-shade"}, {43, "dark-shade"}, {85, "shade"}, {127, "shade-base"},
                      {128, "shade-base"}, {170, "base"}, {212, "base-light"}, {213, "base-light"}, {255, "light"}}) {
    Rgb got = PixelAt(shot, 7 + probe.value, 240);
    auto want = expected(probe.value);
    EXPECT_NEAR(got.r, want[0], 2) << probe.what << " at " << probe.value;
    EXPECT_NEAR(got.g, want[1], 2) << probe.what << " at " << probe.value;
    EXPECT_NEAR(got.b, want[2], 2) << probe.what << " at " << probe.value;
  }
  int worst = 0;
  for (int value = 0; value < 256; ++value) {
    Rgb got = PixelAt(shot, 7 + value, 240);
    auto want = expected(value);
    worst = std::max({worst, static_cast<int>(std::abs(got.r - want[0])), static_cast<int>(std::abs(got.g - want[1])),
                      static_cast<int>(std::abs(got.b - want[2]))});
  }
  EXPECT_LE(worst, 2);
  // Left of the ramp is the camera's background.
  Rgb bg = PixelAt(shot, 3, 240);
  EXPECT_EQ(bg.r, 10);
  EXPECT_EQ(bg.b, 30);
}

TEST_F(PixelTest, FourToneAlphaIsPictureAlphaTimesBaseAlpha) {
  // Tone 170 (the base stop) at picture alpha 0.5, base alpha 0.5: a quarter of the base over the background.
  auto mat = std::make_shared<Material>(Material::kFourToneShader);
  mat->SetColor("_BaseColor", Color::FromBytes(210, 110, 250, 128));
  mat->SetColor("_ShadeColor", Color::FromBytes(0, 0, 0));
  mat->SetColor("_DarkColor", Color::FromBytes(0, 0, 0));
  mat->SetColor("_LightColor", Color::FromBytes(255, 255, 255));
  AddCamera(world_.world(), 240);
  AddSprite(world_.world(), "Half", MakeSprite(Solid(16, 16, 170, 170, 170, 128)), {0, 0, 0})->material = mat;
  Image shot = Capture();
  Rgb got = PixelAt(shot, 135, 240);
  double a = (128 / 255.0) * (128 / 255.0);
  EXPECT_NEAR(got.r, 210 * a + 10 * (1 - a), 2);
  EXPECT_NEAR(got.g, 110 * a + 20 * (1 - a), 2);
  EXPECT_NEAR(got.b, 250 * a + 30 * (1 - a), 2);
}

TEST_F(PixelTest, DefaultMaterialMultipliesTintAndColourProperty) {
  auto mat = std::make_shared<Material>();
  mat->SetColor("_Color", Color{1, 0.5f, 1, 1});
  AddCamera(world_.world(), 240);
  auto* r = AddSprite(world_.world(), "Tinted", MakeSprite(Solid(16, 16, 200, 200, 200)), {0, 0, 0});
  r->material = mat;
  r->color = Color{0.5f, 1, 1, 1};
  Image shot = Capture();
  Rgb got = PixelAt(shot, 135, 240);
  EXPECT_NEAR(got.r, 100, 2);
  EXPECT_NEAR(got.g, 100, 2);
  EXPECT_NEAR(got.b, 200, 2);
}

// Which colour shows where several sprites overlap at the centre pixel.
struct DepthCase {
  const char* name;
  float firstZ, secondZ;  // first made, second made (later sibling)
  float parentZ;          // added to the second through a parent
  bool firstShows;
};

class DepthTest : public PixelTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, GreaterZIsDrawnBehindEqualZKeepsSiblingOrder) {
  const DepthCase& c = GetParam();
  AddCamera(world_.world(), 240);
  AddSprite(world_.world(), "First", MakeSprite(Solid(40, 40, 255, 0, 0)), {0, 0, c.firstZ});
  Object* parent = world_->CreateObject("Parent");
  parent->localPosition = {0, 0, c.parentZ};
  AddSprite(world_.world(), "Second", MakeSprite(Solid(40, 40, 0, 0, 255)), {0, 0, c.secondZ}, parent);
  Image shot = Capture();
  Rgb got = PixelAt(shot, 135, 240);
  if (c.firstShows) {
    EXPECT_EQ(got.r, 255) << c.name;
    EXPECT_EQ(got.b, 0) << c.name;
  } else {
    EXPECT_EQ(got.r, 0) << c.name;
    EXPECT_EQ(got.b, 255) << c.name;
  }
  auto order = CollectSprites(world_.world());
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order.back()->object().name(), c.firstShows ? "First" : "Second") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Order, DepthTest,
                         ::testing::Values(DepthCase{"later sibling further away", 0, 5, 0, true},
                                           DepthCase{"first further away", 5, 0, 0, false},
                                           DepthCase{"equal z, later sibling covers", 1, 1, 0, false},
                                           DepthCase{"parent z counts", 0, -3, 4, true},
                                           DepthCase{"negative z is nearer", -1, -2, 0, false}),
                         [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(PixelTest, DisabledAndInactiveSpritesAreNotDrawn) {
  AddCamera(world_.world(), 240);
  AddSprite(world_.world(), "Off", MakeSprite(Solid(40, 40, 255, 0, 0)), {0, 0, 0})->enabled = false;
  AddSprite(world_.world(), "Hidden", MakeSprite(Solid(40, 40, 0, 255, 0)), {0, 0, 0})->object().SetActive(false);
  Rgb got = PixelAt(Capture(), 135, 240);
  EXPECT_EQ(got.r, 10);
  EXPECT_EQ(got.g, 20);
}

TEST_F(PixelTest, CameraPositionAndSizeMoveTheView) {
  Camera* cam = AddCamera(world_.world(), 120, {50, 0, -10});  // twice the zoom, looking at x = 50
  AddSprite(world_.world(), "Marker", MakeSprite(Solid(10, 10, 0, 255, 0)), {50, 0, 0});
  Image shot = Capture();
  EXPECT_EQ(PixelAt(shot, 135, 240).g, 255);
  // 10 units at two pixels per unit: 20 pixels wide around the centre.
  EXPECT_EQ(PixelAt(shot, 135 + 8, 240).g, 255);
  EXPECT_EQ(PixelAt(shot, 135 + 12, 240).g, 20);
  EXPECT_EQ(cam->pixelWidth(), 270);
  EXPECT_EQ(cam->pixelHeight(), 480);
  Vec3 w = cam->ScreenToWorldPoint({135, 240, 10});
  EXPECT_NEAR(w.x, 50, 1e-3);
  EXPECT_NEAR(w.y, 0, 1e-3);
  EXPECT_NEAR(w.z, 0, 1e-3);
  Vec3 tr = cam->ScreenToWorldPoint({270, 480, 0});
  EXPECT_NEAR(tr.x, 50 + 67.5, 1e-3);
  EXPECT_NEAR(tr.y, 120, 1e-3);
}

TEST_F(PixelTest, ACameraOnTheUpperHalfDrawsThereAndItsPointsAreTheHalfs) {
  Camera* cam = AddCamera(world_.world(), 60, {0, 0, -10});
  cam->rect = {0, 0.5f, 1, 0.5f};
  AddSprite(world_.world(), "Marker", MakeSprite(Solid(10, 10, 0, 255, 0)), {0, 0, 0});
  Image shot = Capture();
  EXPECT_EQ(PixelAt(shot, 135, 120).g, 255) << "the camera's centre is the upper half's";
  EXPECT_EQ(PixelAt(shot, 135, 240 - 10).g, 20) << "the camera's background down to the middle";
  Rgb below = PixelAt(shot, 135, 360);
  EXPECT_EQ(below.g, 0) << "nothing drawn under the camera's part";
  EXPECT_EQ(cam->pixelWidth(), 270);
  EXPECT_EQ(cam->pixelHeight(), 240);
  EXPECT_NEAR(cam->HalfWidth(), 67.5f, 1e-3);
  Vec2 centre = cam->WindowToScreenPoint({135, 120});
  EXPECT_NEAR(centre.x, 135, 1e-3);
  EXPECT_NEAR(centre.y, 120, 1e-3);
  Vec3 top = cam->ScreenToWorldPoint({0, 240, 10});
  EXPECT_NEAR(top.x, -67.5f, 1e-3);
  EXPECT_NEAR(top.y, 60, 1e-3);
}

TEST_F(PixelTest, RenderTextureReadsBackUprightAndRoundTripsThroughPng) {
  Camera* cam = AddCamera(world_.world(), 16);
  cam->targetTexture = MakeRenderTexture(64, 32);
  cam->enabled = false;  // a capture camera: drawn on demand only
  // A sprite over the upper half only.
  AddSprite(world_.world(), "Top", MakeSprite(Solid(64, 16, 250, 200, 0)), {0, 8, 0});
  cam->Render();
  TextureRef shot = ReadPixels(*cam->targetTexture);
  ASSERT_TRUE(shot->image);
  ASSERT_EQ(shot->width, 64);
  ASSERT_EQ(shot->height, 32);
  EXPECT_EQ(PixelAt(*shot->image, 32, 4).r, 250);   // top row first
  EXPECT_EQ(PixelAt(*shot->image, 32, 28).r, 10);   // the background below
  EXPECT_EQ(shot->image->At(32, 28)[3], 255);
  auto png = EncodeToPng(*shot);
  auto decoded = DecodePng(png);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, *shot->image);
}

TEST_F(PixelTest, ReplacedSpritePixelsAreUploadedAgain) {
  AddCamera(world_.world(), 240);
  auto sprite = std::make_shared<Sprite>();
  sprite->pixelsPerUnit = 1;
  sprite->image = std::make_shared<const Image>(Solid(20, 20, 255, 0, 0));
  AddSprite(world_.world(), "Changing", SpriteRef(sprite, nullptr), {0, 0, 0});
  EXPECT_EQ(PixelAt(Capture(), 135, 240).r, 255);
  sprite->image = std::make_shared<const Image>(Solid(20, 20, 0, 0, 255));
  EXPECT_EQ(PixelAt(Capture(), 135, 240).r, 255) << "same revision: the texture made before is kept";
  ++sprite->revision;
  Rgb got = PixelAt(Capture(), 135, 240);
  EXPECT_EQ(got.r, 0);
  EXPECT_EQ(got.b, 255);
}

// With an upload budget, pictures appearing at once are uploaded over several
// frames (each frame at least one); a sprite waits undrawn for its picture,
// and the renderer says so until it has caught up.
TEST_F(PixelTest, AnUploadBudgetSpreadsNewPicturesOverFramesUntilAllAreDrawn) {
  platform_->renderer()->SetUploadBudget(1e-6);  // one picture a frame
  EXPECT_TRUE(platform_->renderer()->SpreadsUploads());
  AddCamera(world_.world(), 240);
  const int xs[] = {-60, 0, 60};
  for (int x : xs) AddSprite(world_.world(), "Square", MakeSprite(Solid(20, 20, 255, 0, 0)), {float(x), 0, 0});
  auto drawn = [&](const Image& frame) {
    int n = 0;
    for (int x : xs) n += PixelAt(frame, 135 + x, 240).r == 255;
    return n;
  };
  EXPECT_EQ(drawn(Capture()), 1);
  EXPECT_TRUE(platform_->renderer()->UploadsBehind());
  EXPECT_FALSE(RenderDevice::CaughtUp());
  EXPECT_EQ(drawn(Capture()), 2);
  EXPECT_EQ(drawn(Capture()), 3);
  EXPECT_FALSE(platform_->renderer()->UploadsBehind());
  EXPECT_TRUE(RenderDevice::CaughtUp());

  // A camera render (a capture) always draws everything at once.
  for (int x : xs) AddSprite(world_.world(), "Blue", MakeSprite(Solid(20, 20, 0, 0, 255)), {float(x), 40, 0});
  TextureRef target = MakeRenderTexture(270, 480);
  Camera* capture = AddCamera(world_.world(), 240);
  capture->targetTexture = target;
  RenderDevice::Current()->RenderCamera(*capture);
  TextureRef shot = ReadPixels(*target);
  int blue = 0;
  for (int x : xs) blue += shot->image->At(135 + x, 200)[2] == 255;
  EXPECT_EQ(blue, 3);
}

// A frame that left pictures for later is drawn again even when nothing else
// changed, so that they do come.
TEST_F(PixelTest, FramesLeftBehindAreDrawnEvenWhenNothingChanges) {
  TearDown();
  Open(270, 480, /*skipUnchangedFrames=*/true);
  platform_->renderer()->SetUploadBudget(1e-6);
  AddCamera(world_.world(), 240);
  for (int x : {-60, 0, 60}) AddSprite(world_.world(), "Square", MakeSprite(Solid(20, 20, 255, 0, 0)), {float(x), 0, 0});
  world_.Step(6);
  EXPECT_EQ(platform_->framesDrawn(), 3u) << "one picture a frame, then nothing to draw";
  EXPECT_FALSE(platform_->renderer()->UploadsBehind());
}

// Busy for the given milliseconds in its next Update: a frame already late.
class SlowUpdate : public Component {
 public:
  double ms = 0;
  void Update() override {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (std::chrono::steady_clock::now() < end) {
    }
    ms = 0;
  }
};

// A frame that has spent the frame's aim before it draws uploads one picture,
// however large the budget, and leaves the rest for the frames after it.
TEST_F(PixelTest, ALateFrameUploadsOnePictureAndTheNextFramesTheRest) {
  TearDown();
  Open(270, 480, /*skipUnchangedFrames=*/true);
  platform_->renderer()->SetUploadBudget(1000);
  AddCamera(world_.world(), 240);
  for (int x : {-60, 0, 60}) AddSprite(world_.world(), "Square", MakeSprite(Solid(20, 20, 255, 0, 0)), {float(x), 0, 0});
  auto* slow = world_->CreateObject("Slow")->AddComponent<SlowUpdate>();
  slow->ms = GlRenderer::kFrameAimMs + 5;
  world_.Step(1);
  EXPECT_TRUE(platform_->renderer()->UploadsBehind()) << "one picture in the late frame";
  world_.Step(1);
  EXPECT_FALSE(platform_->renderer()->UploadsBehind()) << "the other two in the next";
  EXPECT_EQ(platform_->framesDrawn(), 2u);
}

TEST(RenderHeadless, ReadPixelsWithoutRendererGivesBlankPictureOfTheTargetSize) {
  ASSERT_EQ(RenderDevice::Current(), nullptr);
  TextureRef target = MakeRenderTexture(8, 4);
  TextureRef shot = ReadPixels(*target);
  ASSERT_TRUE(shot->image);
  EXPECT_EQ(shot->image->width, 8);
  EXPECT_EQ(shot->image->height, 4);
  EXPECT_EQ(shot->image->At(7, 3)[3], 0);
}

}  // namespace
}  // namespace plumora
