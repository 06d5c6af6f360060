// Capture, save and share in a small world of their own: a capture camera, the
// capture panel and its buttons, the dialog, the advertising controller over a
// fake layer, and a gallery and share sheet the test controls. Everything is
// pressed through the interface's hit testing.

#include "view/ScreenCamera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "content/GameControl.h"
#include "engine/core/Random.h"
#include "engine/io/Base64.h"
#include "engine/io/IoServices.h"
#include "engine/io/Png.h"
#include "engine/io/Preferences.h"
#include "engine/render/RenderDevice.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ShareSheet.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "tests/testkit/HeadlessWorld.h"
#include "tests/testkit/PoolGate.h"
#include "tests/testkit/TempDir.h"
#include "tests/view/FakeAdLayer.h"
#include "tests/view/FakeDevice.h"
#include "view/AdControl.h"
#include "view/ViewPanels.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;
using testkit::FakeGallery;
using testkit::FakeShare;

// 2026-12-24 09:30:05 on the local clock.
LocalClock::TimePoint At0930() {
  std::tm t{};
  t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 9, t.tm_min = 30, t.tm_sec = 5;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class ScreenCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalClock::Set([this] { return now; });
    IoServices::Install({&prefs, nullptr, nullptr, nullptr, nullptr});
    gallery.coverKey = "odd stageCover";
    DeviceServices::Install({&gallery, &share, "Plumora"});

    World::BuildScope scope(w.world());
    Object* services = w->CreateObject("Services");
    auto* game = services->AddComponent<GameControl>();
    game->enabled = false;  // no first-run wipe here
    game->currentStage = "Odd Stage";
    ads = services->AddComponent<AdControl>();
    ads->layer = &layer;

    Object* canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    Button* camera = PillButton(w.world(), canvas, "Camera", "Camera", Place::At(Anchor::TopRight, {200, 140}, {40, 40}),
                                DefaultTheme().affirm, DefaultTheme().button);
    CapturePanel panel = BuildCapturePanel(w.world(), canvas);
    BuildDialog(w.world(), canvas);

    Object* capture = w->CreateObject("CaptureCamera");
    auto* cam = capture->AddComponent<Camera>();
    cam->enabled = false;
    cam->targetTexture = MakeRenderTexture(800, 1000);
    shot = capture->AddComponent<ScreenCamera>();
    shot->targetImg = panel.picture;
    shot->capturePanel = panel.panel->handle();
    capture->SetActive(false);
    camera->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CallCapture));
    panel.save->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CallSaveScreenShotToDevice));
    panel.share->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::ShareScreenShot));
    panel.close->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CloseCapturePanel));
  }
  void TearDown() override {
    LocalClock::Set(nullptr);
    IoServices::Uninstall();
    DeviceServices::Uninstall();
  }

  // A tap at the middle of the named object; it must be what the pointer hits.
  void Tap(const std::string& name) {
    Object* o = w->FindActive(name);
    ASSERT_NE(o, nullptr) << name;
    Rect r = RectOf(*o);
    Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    UiInput input(w.world());
    bool inside = false;
    for (Object* h = input.Raycast(centre); h; h = h->parent()) inside = inside || h == o;
    ASSERT_TRUE(inside) << "something covers " << name;
    input.Tap(centre);
    w.Step();
  }
  // The Camera press, and the frames until the panel shows its picture.
  void Capture() {
    Tap("Camera");
    ASSERT_TRUE(StepUntil([&] { return PanelOpen(); })) << "the panel never opened";
    w.Step();  // its first frame shown: laid out
  }
  void Started() {
    w.Step();
    layer.FinishInit();
    interstitial = layer.FillInterstitial();
  }
  bool PanelOpen() { return w->FindActive("CapturePanel") != nullptr; }
  std::string Message() { return Warning::Instance->description->text; }
  bool MessageShown() { return w->FindActive("WarnPanel") != nullptr; }
  // Steps frames until `condition` holds, letting the worker pool run
  // between them; the limit guards against hangs only.
  bool StepUntil(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      w.Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Until the save's answer (or the permission message) shows.
  bool FinishSave() { return StepUntil([&] { return MessageShown(); }); }
  // Whether the stored cover holds the pixels of this PNG.
  bool CoverIs(const std::vector<std::uint8_t>& png) {
    std::optional<std::vector<std::uint8_t>> stored = DecodeBase64(prefs.GetString("odd stageCover"));
    if (!stored) return false;
    Result<Image> cover = DecodePng(*stored), expected = DecodePng(png);
    return cover && expected && cover->width == expected->width && cover->pixels == expected->pixels;
  }
  // Capture, Save, Yes. \returns the PNG of the picture the panel showed.
  std::vector<std::uint8_t> SaveThroughTheButtons() {
    Capture();
    Tap("Save");
    EXPECT_EQ(Message(), "save screenshot to device ?");
    std::vector<std::uint8_t> shown = EncodeToPng(*shot->targetImg->texture);
    Tap("Yes");
    return shown;
  }

  LocalClock::TimePoint now = At0930();
  // The services first: they outlive the world that uses them.
  testkit::TempDir dir;
  Preferences prefs{dir / "prefs.json"};
  FakeGallery gallery;
  FakeShare share;
  testkit::FakeAdLayer layer;
  testkit::HeadlessWorld w;
  AdControl* ads = nullptr;
  ScreenCamera* shot = nullptr;
  std::shared_ptr<testkit::FakeAd> interstitial;
};

// A 24-hour clock: the afternoon is not folded onto the morning.
TEST_F(ScreenCameraTest, NamesCarryTheTimeOnA24HourClock) {
  std::tm t{};
  t.tm_year = 2026 - 1900, t.tm_mon = 0, t.tm_mday = 3, t.tm_hour = 15, t.tm_min = 4, t.tm_sec = 9;
  t.tm_isdst = -1;
  now = std::chrono::system_clock::from_time_t(std::mktime(&t));
  EXPECT_EQ(shot->ScreenShotName(), "Plumora_OddStage_2026-01-03_15-04-09.png");
}

TEST_F(ScreenCameraTest, TheCameraButtonShowsAPictureAndCloseDropsIt) {
  Started();
  Capture();
  ASSERT_TRUE(PanelOpen());
  ASSERT_NE(shot->screenshot, nullptr);
  EXPECT_EQ(shot->screenshot->width, 800);
  EXPECT_EQ(shot->screenshot->height, 1000);
  EXPECT_EQ(shot->targetImg->texture, shot->screenshot) << "the panel shows the picture";
  EXPECT_TRUE(shot->object().activeSelf());

  Tap("Close");
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(shot->screenshot, nullptr);
  EXPECT_EQ(shot->targetImg->texture, nullptr);
  EXPECT_FALSE(shot->object().activeSelf());
}

// The press's heavy parts fall in different frames (a software rasteriser
// spends more than a frame on the picture): it is rendered in the frame
// after the press, read back in the next, and the panel shows it in the one
// after that; presses meanwhile take no second picture.
TEST_F(ScreenCameraTest, ThePictureIsRenderedReadAndShownInFramesOfTheirOwn) {
  Started();
  Object* camera = w->FindActive("Camera");
  ASSERT_NE(camera, nullptr);
  Rect r = RectOf(*camera);
  UiInput(w.world()).Tap({r.x + r.width / 2, r.y + r.height / 2});
  EXPECT_EQ(shot->screenshot, nullptr) << "taken by the press itself";
  shot->CallCapture();
  w.Step();
  EXPECT_EQ(shot->screenshot, nullptr) << "read back in the frame that rendered it";
  shot->CallCapture();
  w.Step();
  ASSERT_NE(shot->screenshot, nullptr) << "not read back two frames after the press";
  const TextureRef taken = shot->screenshot;
  EXPECT_FALSE(PanelOpen()) << "shown in the frame that read it";
  EXPECT_EQ(shot->targetImg->texture, nullptr);
  shot->CallCapture();
  w.Step();
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(shot->screenshot, taken) << "a second picture for the later presses";
  EXPECT_EQ(shot->targetImg->texture, taken);
}

// Yes renders the save's own picture in its frame, the next frame reads it
// back, and the panel closes in the one after: no frame holds the picture
// together with the window's redraw.
TEST_F(ScreenCameraTest, ASaveTakesItsPictureInFramesOfTheirOwnThenClosesThePanel) {
  Started();
  Capture();
  Tap("Save");
  Tap("Yes");
  EXPECT_TRUE(PanelOpen()) << "closed in the frame that rendered the picture";
  w.Step();
  EXPECT_TRUE(PanelOpen()) << "closed in the frame that read the picture back";
  w.Step();
  EXPECT_FALSE(PanelOpen());
  ASSERT_TRUE(FinishSave());
  EXPECT_EQ(Message(), "saved to /gallery/Plumora/Plumora_OddStage_2026-12-24_09-30-05.png complete");
}

TEST_F(ScreenCameraTest, ASaveStoresTheCoverFirstAndKeepsItWhenTheGalleryFails) {
  struct Case {
    bool succeeds;
    const char* message;
  };
  const Case cases[] = {
      {true, "saved to /gallery/Plumora/Plumora_OddStage_2026-12-24_09-30-05.png complete"},
      {false, "fail to save image /gallery/Plumora/Plumora_OddStage_2026-12-24_09-30-05.png"},
  };
  Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    prefs.DeleteAll();
    gallery.saves.clear();
    gallery.succeeds = c.succeeds;
    std::vector<std::uint8_t> shown = SaveThroughTheButtons();
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(FinishSave());
    ASSERT_EQ(gallery.saves.size(), 1u);
    EXPECT_TRUE(gallery.saves[0].coverWasThere) << "the cover is written before the gallery save";
    EXPECT_EQ(gallery.saves[0].album, "Plumora");
    EXPECT_EQ(gallery.saves[0].name, "Plumora_OddStage_2026-12-24_09-30-05.png");
    EXPECT_TRUE(CoverIs(shown)) << "the cover is the picture in the panel";
    EXPECT_EQ(Message(), c.message);
    EXPECT_FALSE(PanelOpen());
    Tap("OK");
  }
  EXPECT_EQ(interstitial->shows, 1) << "the first save shows the interstitial";
  EXPECT_TRUE(w.log().Contains("Interstitial ad is not ready yet.")) << "the second finds none ready";
}

TEST_F(ScreenCameraTest, WithoutPermissionNothingIsSaved) {
  struct Case {
    const char* what;
    GalleryPermission check, answer;
    int requests, settingsOpened;
    bool saved;
  };
  const Case cases[] = {
      {"denied", GalleryPermission::Denied, GalleryPermission::Granted, 0, 1, false},
      {"asked and denied", GalleryPermission::ShouldAsk, GalleryPermission::Denied, 1, 0, false},
      {"asked and granted", GalleryPermission::ShouldAsk, GalleryPermission::Granted, 1, 0, true},
  };
  Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs.DeleteAll();
    gallery = FakeGallery{};
    gallery.coverKey = "odd stageCover";
    gallery.check = c.check;
    gallery.answer = c.answer;
    SaveThroughTheButtons();
    ASSERT_TRUE(FinishSave());
    EXPECT_EQ(gallery.requests, c.requests);
    EXPECT_EQ(gallery.settingsOpened, c.settingsOpened);
    EXPECT_EQ(gallery.saves.size(), c.saved ? 1u : 0u);
    EXPECT_EQ(prefs.HasKey("odd stageCover"), c.saved) << "the cover changes only with a save";
    EXPECT_EQ(PanelOpen(), !c.saved);
    if (!c.saved) EXPECT_EQ(Message(), "need permission to access gallery");
    Tap("OK");
    if (PanelOpen()) Tap("Close");
  }
}

TEST_F(ScreenCameraTest, AnsweringNoSavesNothing) {
  Started();
  Capture();
  Tap("Save");
  Tap("No");
  w.Step(3);
  EXPECT_TRUE(gallery.saves.empty());
  EXPECT_FALSE(prefs.HasKey("odd stageCover"));
  EXPECT_TRUE(PanelOpen());
}

TEST_F(ScreenCameraTest, SharingKeepsThePanelOpenAndShowsNoAdvertisement) {
  Started();
  Capture();
  Tap("Share");
  ASSERT_TRUE(StepUntil([&] { return !share.shared.empty(); }));
  ASSERT_EQ(share.shared.size(), 1u);
  ASSERT_EQ(share.shared[0].files.size(), 1u);
  EXPECT_EQ(share.shared[0].files[0].name, "Plumora_OddStage_2026-12-24_09-30-05.png");
  EXPECT_TRUE(DecodePng(share.shared[0].files[0].bytes)) << "a PNG of the picture";
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(interstitial->shows, 0);
  EXPECT_FALSE(prefs.HasKey("odd stageCover"));
}

// A share nothing can take is told, not dropped in silence: without a share
// sheet, and when the sheet's opener cannot start.
TEST_F(ScreenCameraTest, AShareNothingTakesIsToldInADialog) {
  Started();
  share.shows = false;
  Capture();
  Tap("Share");
  ASSERT_TRUE(StepUntil([&] { return MessageShown(); }));
  EXPECT_EQ(Message(), "no app could take the picture to share it");
  Tap("OK");
  EXPECT_TRUE(PanelOpen());

  DeviceServices::Install({&gallery, nullptr, "Plumora"});
  Tap("Share");
  ASSERT_TRUE(MessageShown());
  EXPECT_EQ(Message(), "no app could take the picture to share it");
}

TEST_F(ScreenCameraTest, TwoSavesInOneSecondGiveTwoFilesWithSafeNamesInTheAlbum) {
  DesktopGallery real(dir / "Pictures", w->mainQueue());
  DeviceServices::Install({&real, &share, "Plumora"});
  GameControl::Instance->currentStage = "../my stage/..";
  Started();
  for (int i = 0; i < 2; ++i) {
    SaveThroughTheButtons();
    ASSERT_TRUE(FinishSave());
    EXPECT_EQ(Message().rfind("saved to ", 0), 0u) << Message();
    Tap("OK");
  }
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir / "Pictures"))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir / "Pictures").string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Plumora/Plumora_mystage_2026-12-24_09-30-05.png",
                                             "Plumora/Plumora_mystage_2026-12-24_09-30-05_2.png"}));
}

TEST_F(ScreenCameraTest, FramesGoOnWhileTheSaveEncodes) {
  Started();
  Capture();
  Tap("Save");
  {
    testkit::PoolGate gate;  // no encode can finish until it opens
    Tap("Yes");
    w.Step(3);
    EXPECT_FALSE(PanelOpen()) << "the panel closes at the press";
    EXPECT_FALSE(prefs.HasKey("odd stageCover")) << "the cover is still being encoded";
    EXPECT_TRUE(gallery.saves.empty());
    EXPECT_FALSE(MessageShown());
    EXPECT_EQ(interstitial->shows, 0);
  }
  ASSERT_TRUE(FinishSave());
  EXPECT_TRUE(prefs.HasKey("odd stageCover"));
  ASSERT_EQ(gallery.saves.size(), 1u);
  EXPECT_TRUE(gallery.saves[0].coverWasThere);
  EXPECT_EQ(Message(), "saved to /gallery/Plumora/Plumora_OddStage_2026-12-24_09-30-05.png complete");
  EXPECT_EQ(interstitial->shows, 1) << "after the message";
}

TEST_F(ScreenCameraTest, ASaveConfirmedWhileOneRunsWaitsForItsEnd) {
  gallery.hold = true;  // the first save stays in the gallery until released
  Started();
  SaveThroughTheButtons();
  ASSERT_TRUE(StepUntil([&] { return gallery.saves.size() == 1; }));
  now += std::chrono::seconds(1);
  SaveThroughTheButtons();
  testkit::WaitForWorkers();
  w.Step(3);
  EXPECT_EQ(gallery.saves.size(), 1u) << "the second has not started";
  EXPECT_FALSE(MessageShown());

  gallery.Release();
  EXPECT_EQ(Message(), "saved to /gallery/Plumora/Plumora_OddStage_2026-12-24_09-30-05.png complete");
  EXPECT_EQ(interstitial->shows, 1);
  ASSERT_TRUE(StepUntil([&] { return gallery.saves.size() == 2; })) << "then the second runs";
  EXPECT_EQ(gallery.saves[1].name, "Plumora_OddStage_2026-12-24_09-30-06.png") << "named at its own press";
  gallery.Release();
  EXPECT_EQ(Message(), "saved to /gallery/Plumora/Plumora_OddStage_2026-12-24_09-30-06.png complete");
  EXPECT_TRUE(w.log().Contains("Interstitial ad is not ready yet.")) << "the second save ends with its own";
}

TEST_F(ScreenCameraTest, FramesGoOnWhileTheShareEncodes) {
  Started();
  Capture();
  std::vector<std::uint8_t> shown = EncodeToPng(*shot->targetImg->texture);
  {
    testkit::PoolGate gate;  // no encode can finish until it opens
    Tap("Share");
    now += std::chrono::seconds(1);  // the name is the press's
    w.Step(3);
    EXPECT_TRUE(share.shared.empty()) << "the picture is still being encoded";
    EXPECT_TRUE(PanelOpen());
  }
  ASSERT_TRUE(StepUntil([&] { return !share.shared.empty(); }));
  ASSERT_EQ(share.shared[0].files.size(), 1u);
  EXPECT_EQ(share.shared[0].files[0].name, "Plumora_OddStage_2026-12-24_09-30-05.png");
  EXPECT_EQ(share.shared[0].files[0].bytes, shown) << "the picture the panel showed";
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(interstitial->shows, 0);
}

TEST_F(ScreenCameraTest, LeavingWhileTheShareEncodesDropsIt) {
  Started();
  Capture();
  w->Destroy(&shot->object());  // gone at the end of the frame the share starts in
  Tap("Share");
  ASSERT_EQ(ScreenCamera::Instance, nullptr);
  testkit::WaitForWorkers();
  w.Step(3);
  EXPECT_TRUE(share.shared.empty()) << "no share for a scene that is gone";
}

// Leaving the play scene destroys the capture camera's object; a save the
// player confirmed still stores its cover and reaches the gallery, without
// the scene's message and advertisement.
TEST_F(ScreenCameraTest, LeavingWhileTheSaveEncodesKeepsBothPictures) {
  Started();
  Capture();
  Tap("Save");
  std::vector<std::uint8_t> shown = EncodeToPng(*shot->targetImg->texture);
  w->Destroy(&shot->object());  // gone at the end of the frame the save starts in
  Tap("Yes");
  ASSERT_EQ(ScreenCamera::Instance, nullptr);
  testkit::WaitForWorkers();
  w.Step(3);
  EXPECT_TRUE(CoverIs(shown)) << "the picture the panel showed";
  ASSERT_EQ(gallery.saves.size(), 1u);
  EXPECT_TRUE(gallery.saves[0].coverWasThere);
  EXPECT_EQ(gallery.saves[0].name, "Plumora_OddStage_2026-12-24_09-30-05.png");
  EXPECT_TRUE(DecodePng(gallery.saves[0].png)) << "a whole PNG";
  EXPECT_FALSE(MessageShown());
  EXPECT_EQ(interstitial->shows, 0);
}

// Two saves confirmed, then the scene ends while the first one's gallery
// still writes: the waiting one is not dropped either.
TEST_F(ScreenCameraTest, LeavingWithASaveWaitingStartsIt) {
  gallery.hold = true;
  Started();
  SaveThroughTheButtons();
  ASSERT_TRUE(StepUntil([&] { return gallery.saves.size() == 1; }));
  now += std::chrono::seconds(1);
  SaveThroughTheButtons();
  w->Destroy(&shot->object());
  w.Step();
  testkit::WaitForWorkers();
  w.Step(3);
  ASSERT_EQ(gallery.saves.size(), 2u);
  EXPECT_EQ(gallery.saves[1].name, "Plumora_OddStage_2026-12-24_09-30-06.png");
  gallery.Release();
  w.Step(2);
  EXPECT_FALSE(MessageShown());
}

// A quit leaves no frame to hand the pictures over in: they are handed over
// during the quit, and the preferences saved to the device afterwards.
TEST_F(ScreenCameraTest, QuittingWhileTheSaveEncodesKeepsBothPictures) {
  Started();
  {
    testkit::PoolGate gate;
    SaveThroughTheButtons();
    w.Step(2);
    EXPECT_FALSE(prefs.HasKey("odd stageCover"));
  }
  w->SendQuit();
  EXPECT_TRUE(prefs.HasKey("odd stageCover"));
  ASSERT_EQ(gallery.saves.size(), 1u);
  Preferences reread{dir / "prefs.json"};
  EXPECT_TRUE(reread.HasKey("odd stageCover")) << "on the device, not only in memory";
}

TEST_F(ScreenCameraTest, LeavingWhileTheGalleryWritesDropsItsAnswer) {
  gallery.hold = true;
  Started();
  SaveThroughTheButtons();
  ASSERT_TRUE(StepUntil([&] { return gallery.saves.size() == 1; }));
  w->Destroy(&shot->object());
  w.Step();
  gallery.Release();
  w.Step(3);
  EXPECT_TRUE(prefs.HasKey("odd stageCover")) << "stored before the gallery got the picture";
  EXPECT_FALSE(MessageShown()) << "no answer for a scene that is gone";
  EXPECT_EQ(interstitial->shows, 0);
}

}  // namespace
}  // namespace plumora
