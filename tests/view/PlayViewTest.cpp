// The view in the real play scene, from the main menu on, headless against
// the loopback server: pan and zoom through the platform's pointer events,
// the capture panel with save and share, and the advertisements the stage
// asks for, over a fake advertising layer the test controls.

#include <gtest/gtest.h>

#include <ctime>

#include "engine/core/Random.h"
#include "engine/io/Base64.h"
#include "engine/io/Png.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderDevice.h"
#include "engine/services/DeviceServices.h"
#include "engine/ui/Input.h"
#include "tests/scenes/PlayWorld.h"
#include "tests/view/FakeAdLayer.h"
#include "tests/testkit/TempDir.h"
#include "tests/view/FakeDevice.h"
#include "view/AdControl.h"
#include "view/CameraMove.h"
#include "view/ScreenCamera.h"

namespace plumora {
namespace {

using namespace std::chrono_literals;
using testkit::FakeAd;
using testkit::PlayWorld;

// 2026-12-24 10:00:00 on the local clock.
LocalClock::TimePoint TenOClock() {
  std::tm t{};
  t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 10;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class PlayViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    LocalClock::Set([this] { return clock; });
    ASSERT_TRUE(platform.Open());
    m.net.world().SetPlatform(&platform);
    gallery.coverKey = "forestCover";
    DeviceServices::Install({&gallery, &share, "Plumora"});
    m.config.adLayer = &layer;
  }
  void TearDown() override {
    m.net.world().SetPlatform(nullptr);
    DeviceServices::Uninstall();
    LocalClock::Set(nullptr);
    Input::Reset();
  }

  // To the menu with every format loaded, then into "forest" until it is built.
  void Play() {
    m.Launch();
    layer.FinishInit();
    interstitial = layer.FillInterstitial("first interstitial");
    appOpen = layer.FillAppOpen("first app open");
    m.EnterStage("forest");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
    m.Tap("Download");
    ASSERT_TRUE(m.Built());
  }
  void Step(int frames = 1) { m.net.headless().Step(frames); }

  CameraMove& move() { return *m.net.world().FindComponent<CameraMove>(); }
  Camera& cam() { return *move().cam; }
  Rect View() { return cam().ViewRect(); }
  // Window pixels (540 x 960: half the canvas) of a canvas point.
  static Vec2 Window(Vec2 canvas) { return {canvas.x / 2, (1920 - canvas.y) / 2}; }

  // A finger drag in window pixels: press, `frames` moves of `step`, release.
  void Drag(Vec2 from, Vec2 step, int frames, const std::function<void(int)>& eachFrame = nullptr) {
    platform.InjectPointer(PointerAction::Move, from);
    platform.InjectPointer(PointerAction::Down, from);
    Step();
    Vec2 p = from;
    for (int i = 0; i < frames; ++i) {
      p = {p.x + step.x, p.y + step.y};
      platform.InjectPointer(PointerAction::Move, p);
      Step();
      if (eachFrame) eachFrame(i);
    }
    platform.InjectPointer(PointerAction::Up, p);
    Step();
  }
  // Drags the zoom slider's handle past its top: zoomed all the way out.
  void ZoomOut() {
    Rect r = RectOf(*m.Find("Zoom"));
    Drag(Window({r.x + r.width / 2, r.y + r.height / 2}), {0, -200}, 3);
  }
  // The stage area between the top bar and the custom panel, where drags pan.
  static constexpr Vec2 kStage{270, 330};

  // The services first: they outlive the world that uses them.
  testkit::FakeAdLayer layer;
  testkit::FakeGallery gallery;
  testkit::FakeShare share;
  PlayWorld m;
  Platform platform{PlatformOptions{540, 960, true}};
  std::shared_ptr<FakeAd> interstitial, appOpen;
  LocalClock::TimePoint clock = TenOClock();
};

// The whole dressed character shows at the start; the "+" button's closest
// zoom still shows a head with its hair between the columns; the farthest
// zoom shows the whole background's width and nothing beside it.
TEST_F(PlayViewTest, ZoomStartsOnTheWholeCharacterAndDragsStayInsideTheStage) {
  Play();
  EXPECT_NEAR(cam().orthographicSize, 7.6f, 1e-4f);
  for (int i = 0; i < 12; ++i) {
    m.Tap("ZoomIn");
    Step();
  }
  EXPECT_FLOAT_EQ(move().slider->normalizedValue(), 0.f);
  EXPECT_NEAR(View().width, 7.4f, 1e-3f) << "the closest zoom";
  for (int i = 0; i < 12; ++i) {
    m.Tap("ZoomOut");
    Step();
  }
  EXPECT_FLOAT_EQ(move().slider->normalizedValue(), 1.f);
  EXPECT_NEAR(View().width, 16, 1e-3f) << "as wide as the background, no wider";
  EXPECT_LE(View().height, 20 + 1e-3f);
  move().slider->SetNormalizedValue((7.6f - move().ClosestSize()) / (move().FarthestSize() - move().ClosestSize()));
  Step();
  RebuildLayouts(m.net.world());
  Object* hit = UiInput(m.net.world()).Raycast({kStage.x * 2, 1920 - kStage.y * 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name(), "StageDrag") << "the stage area takes the drag";

  float worst = -100;
  Drag(kStage, {-60, 0}, 12, [&](int) { worst = std::max(worst, View().x + View().width); });
  EXPECT_LE(worst, 8 + 1e-4f) << "no frame ended with the view beyond the right bound";
  EXPECT_NEAR(View().x + View().width, 8, 1e-4f) << "it rests on the bound";

  // All the way out, the view is exactly as wide as the stage: its left and
  // right edges lie on the bounds and are left alone.
  ZoomOut();
  ASSERT_FLOAT_EQ(cam().orthographicSize, move().FarthestSize());
  Step();
  Vec3 before = cam().object().localPosition;
  Step(5);
  EXPECT_NEAR(View().x, -8, 1e-3f);
  EXPECT_EQ(cam().object().localPosition.x, before.x);
  EXPECT_FALSE(move().lfxmax || move().lfxmin);
}

TEST_F(PlayViewTest, AViewWiderThanTheStageIsCentredAndASecondBeginDoesNotDoubleTheDrag) {
  Play();
  move().fitBounds = false;  // the clamp's own rule for a view wider than its area
  // Narrower bounds than the stage's own, so that the zoomed-out view is wider and taller.
  Object* bounds = m.Find("CameraBounds");
  bounds->localPosition = {-3, -5, 0};
  bounds->GetComponent<CameraBounds>()->pointa = {5, 7, 0};
  ZoomOut();
  for (int frame = 0; frame < 5; ++frame) {
    Step();
    EXPECT_EQ(cam().object().localPosition.x, 1) << "centred, frame " << frame;
    EXPECT_EQ(cam().object().localPosition.y, 1) << "centred, frame " << frame;
  }

  bounds->localPosition = {-8, -10, 0};
  bounds->GetComponent<CameraBounds>()->pointa = {8, 10, 0};
  cam().object().localPosition = {0, 0, -10};
  Rect r = RectOf(*m.Find("Zoom"));
  Drag(Window({r.x + r.width / 2, r.y + r.height / 2}), {0, 200}, 3);  // all the way in
  ASSERT_FLOAT_EQ(cam().orthographicSize, move().ClosestSize());
  Drag(kStage, {-4, 3}, 10);
  Vec3 once = cam().object().localPosition;
  ASSERT_NE(once.x, 0);
  cam().object().localPosition = {0, 0, -10};
  Drag(kStage, {-4, 3}, 10, [&](int i) {
    if (i == 2) move().BeginDrag();  // a begin whose end never came
  });
  EXPECT_FLOAT_EQ(cam().object().localPosition.x, once.x);
  EXPECT_FLOAT_EQ(cam().object().localPosition.y, once.y);
}

// Zoom and camera are hidden while the download screen shows: there is no
// stage to zoom or picture yet, and at 540 wide the slider lay over the title.
TEST_F(PlayViewTest, ZoomAndCameraAppearOnlyWithTheStage) {
  m.Launch();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  for (const char* name : {"Zoom", "ZoomIn", "ZoomOut", "Camera"}) EXPECT_EQ(m.Find(name), nullptr) << name;
  m.Tap("Download");
  ASSERT_TRUE(m.Built());
  for (const char* name : {"Zoom", "ZoomIn", "ZoomOut", "Camera"}) EXPECT_NE(m.Find(name), nullptr) << name;
}

// On a revisit the build ends with the reset question: the interstitial
// waits for its answer instead of covering it.
TEST_F(PlayViewTest, TheInterstitialWaitsForTheResetQuestionsAnswer) {
  Play();
  ASSERT_TRUE(m.net.RunUntil([&] { return interstitial->shows == 1; }, 2));
  interstitial->onAdFullScreenContentClosed.Invoke();
  std::shared_ptr<FakeAd> second = layer.FillInterstitial("second interstitial");
  m.Leave();
  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.DialogShows("Would you like to [RESET] character ?") && m.Uncovered(); }));
  Step(5);
  EXPECT_EQ(second->shows, 0) << "not over the question";
  m.TapAndStep("No");
  EXPECT_TRUE(m.net.RunUntil([&] { return second->shows == 1; }, 2)) << "once it is answered";
}

TEST_F(PlayViewTest, TheBuildShowsTheInterstitialAndASaveRightAfterFindsNoneReady) {
  Play();
  EXPECT_TRUE(m.net.RunUntil([&] { return interstitial->shows == 1; }, 2)) << "after the stage was built";
  interstitial->onAdFullScreenContentClosed.Invoke();

  m.Tap("Camera");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("CapturePanel") != nullptr; })) << "the panel never opened";
  ASSERT_NE(m.Find("CapturePanel"), nullptr);
  ScreenCamera& shot = *ScreenCamera::Instance;
  ASSERT_NE(shot.screenshot, nullptr);
  EXPECT_EQ(shot.screenshot->width, 800);
  EXPECT_EQ(shot.screenshot->height, 1000);
  std::shared_ptr<const Image> shown = shot.screenshot->image;

  m.TapAndStep("Save");
  ASSERT_TRUE(m.DialogShows("save screenshot to device ?"));
  m.TapAndStep("Yes");
  EXPECT_TRUE(m.net.RunUntil([&] { return m.Find("CapturePanel") == nullptr; })) << "the panel closes";
  ASSERT_TRUE(m.net.RunUntil([&] { return !gallery.saves.empty(); }));
  ASSERT_EQ(gallery.saves.size(), 1u);
  EXPECT_TRUE(m.DialogShows("saved to /gallery/Plumora/" + gallery.saves[0].name + " complete"));
  EXPECT_TRUE(gallery.saves[0].coverWasThere) << "the cover first";
  std::optional<std::vector<std::uint8_t>> cover = DecodeBase64(m.net.prefs().GetString("forestCover"));
  ASSERT_TRUE(cover);
  Result<Image> decoded = DecodePng(*cover);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->pixels == shown->pixels) << "the cover is the picture the panel showed";
  EXPECT_EQ(m.Find("CapturePanel"), nullptr);
  EXPECT_TRUE(m.net.log().Contains("Interstitial ad is not ready yet.")) << "its replacement has not loaded";
  m.TapAndStep("OK");

  // Back in the main menu, the stage shows the saved picture as its cover.
  m.Leave();
  ASSERT_TRUE(m.net.RunUntil([&] { return static_cast<bool>(m.menu().coverImg->sprite); }, 5));
  EXPECT_EQ(m.menu().coverImg->sprite->name, "forestCover");
}

TEST_F(PlayViewTest, DeniedPermissionAndSharingLeaveThePanelAndTheCoverAlone) {
  Play();
  gallery.check = GalleryPermission::Denied;
  m.Tap("Camera");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("CapturePanel") != nullptr; })) << "the panel never opened";
  m.TapAndStep("Save");
  m.TapAndStep("Yes");
  EXPECT_TRUE(m.DialogShows("need permission to access gallery"));
  EXPECT_EQ(gallery.settingsOpened, 1);
  EXPECT_TRUE(gallery.saves.empty());
  EXPECT_FALSE(m.net.prefs().HasKey("forestCover"));
  m.TapAndStep("OK");
  ASSERT_NE(m.Find("CapturePanel"), nullptr) << "the panel stays open";

  int shows = interstitial->shows;
  m.TapAndStep("Share");
  ASSERT_TRUE(m.net.RunUntil([&] { return !share.shared.empty(); })) << "the encoded picture reaches the sheet";
  ASSERT_EQ(share.shared.size(), 1u);
  EXPECT_EQ(share.shared[0].files[0].name.rfind("Plumora_forest_", 0), 0u);
  EXPECT_NE(m.Find("CapturePanel"), nullptr) << "sharing keeps the panel open";
  EXPECT_EQ(interstitial->shows, shows) << "and shows no advertisement";
  m.TapAndStep("Close");
  EXPECT_EQ(m.Find("CapturePanel"), nullptr);
}

TEST_F(PlayViewTest, TwoSavesInOneSecondGiveTwoPictures) {
  testkit::TempDir pictures;
  DesktopGallery real(pictures.path(), m.net.world().mainQueue());
  DeviceServices::Install({&real, &share, "Plumora"});
  Play();
  for (int i = 0; i < 2; ++i) {
    m.Tap("Camera");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("CapturePanel") != nullptr; })) << "the panel never opened";
    m.TapAndStep("Save");
    m.TapAndStep("Yes");
    const char* name = i == 0 ? "Plumora_forest_2026-12-24_10-00-00.png" : "Plumora_forest_2026-12-24_10-00-00_2.png";
    m.net.RunUntil([&] { return m.Find("WarnPanel") != nullptr; });
    EXPECT_TRUE(m.DialogShows("saved to " + (pictures / "Plumora" / name).string() + " complete")) << name;
    m.TapAndStep("OK");
  }
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(pictures / "Plumora")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(PlayViewTest, AppOpenOnlyDuringPlayAndWithinFourHours) {
  m.Launch();
  layer.FinishInit();
  appOpen = layer.FillAppOpen();
  m.net.world().SendFocus(false);
  m.net.world().SendFocus(true);
  EXPECT_EQ(appOpen->shows, 0) << "not in the main menu";

  m.EnterStage("forest");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.PanelShown(); }));
  m.Tap("Download");
  m.net.world().SendFocus(false);
  m.net.world().SendFocus(true);
  EXPECT_EQ(appOpen->shows, 0) << "not while the stage is being built";
  ASSERT_TRUE(m.Built());

  clock += 3h;
  m.net.world().SendFocus(false);
  m.net.world().SendFocus(true);
  EXPECT_EQ(appOpen->shows, 1) << "during play, within its lifetime";
  appOpen->onAdFullScreenContentClosed.Invoke();
  std::shared_ptr<FakeAd> next = layer.FillAppOpen();
  ASSERT_NE(next, nullptr) << "a new one was asked for";

  clock += 4h + 1s;
  m.net.world().SendFocus(false);
  m.net.world().SendFocus(true);
  EXPECT_EQ(next->shows, 0) << "older than four hours";
}

}  // namespace
}  // namespace plumora
