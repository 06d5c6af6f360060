// The view's part of "PlayScene": the camera's pan and zoom inside the
// stage's bounds, the capture camera with the capture panel, and the
// advertisements the stage controller asks for.

#include "engine/render/RenderDevice.h"
#include "engine/ui/Selectable.h"
#include "scenes/PlayPanels.h"
#include "view/AdControl.h"
#include "view/CameraMove.h"
#include "view/ScreenCamera.h"
#include "view/ViewPanels.h"
#include "widgets/Layout.h"
#include "widgets/RevealOnDestroy.h"

namespace plumora::play_scene {

namespace {

// The allowed area of the view: the background fills it.
constexpr Vec3 kBoundsLow{-8, -10, 0};
constexpr Vec3 kBoundsHigh{8, 10, 0};
// World units the view keeps across and up at the closest zoom: a head with
// its hair is about 5 x 5, and the columns and the top bar cover part of
// the view (a third of its width, a seventh of its height in portrait).
constexpr Vec2 kHeadView{7.4f, 5.8f};
// The starting size shows a character from her feet to a crown's top.
constexpr float kStartSize = 7.6f;
// Every picture, and a stage's player-made cover, is this size.
constexpr int kPictureWidth = 800, kPictureHeight = 1000;

// Pan and zoom: the camera's CameraMove, the bounds marker, the drag surface
// lying under every panel, the slider in its place.
void BuildCameraMove(World& world, Object* canvas, Camera& camera) {
  Object* boundsObj = world.CreateObject("CameraBounds");
  boundsObj->localPosition = kBoundsLow;
  auto* bounds = boundsObj->AddComponent<CameraBounds>();
  bounds->pointa = kBoundsHigh;

  auto* move = camera.object().AddComponent<CameraMove>();
  move->bounds = bounds;

  Object* surface = Panel(world, canvas, "StageDrag", Place::Fill());
  Card(surface, {1, 1, 1, 0}, 0, true);
  surface->SetAsFirstSibling();
  auto* drag = surface->AddComponent<DragTrigger>();
  drag->onBeginDrag.AddSceneBinding(Bind(move, &CameraMove::BeginDrag));
  drag->onEndDrag.AddSceneBinding(Bind(move, &CameraMove::EndDrag));

  // Most of the view near the player's zoom: the head (with its hair) always
  // fits between the columns and under the top bar; the whole dressed
  // character, a hat or crown and a pet beside it show at the start.
  move->minView = kHeadView;
  move->fitBounds = true;
  move->startSize = kStartSize;
  if (Object* place = canvas->FindDescendant("ZoomPlace")) {
    ZoomControls zoom = BuildZoomSlider(world, place);
    zoom.slider->onValueChanged.AddSceneBinding(BindTo(move, [](CameraMove& m, float) { m.CameraZoom(); }));
    zoom.zoomIn->onClick.AddSceneBinding(Bind(move, &CameraMove::ZoomIn));
    zoom.zoomOut->onClick.AddSceneBinding(Bind(move, &CameraMove::ZoomOut));
    move->slider = zoom.slider;
  }
}

// The capture camera follows the player's camera; the Camera button opens the panel.
void BuildCapture(World& world, Object* canvas, Camera& camera, StageControl& stage) {
  Object* captureObj = world.CreateObject("CaptureCamera");
  captureObj->localPosition = camera.object().localPosition;
  auto* capture = captureObj->AddComponent<Camera>();
  capture->enabled = false;  // renders on demand only
  capture->backgroundColor = camera.backgroundColor;
  capture->targetTexture = MakeRenderTexture(kPictureWidth, kPictureHeight);
  auto* shot = captureObj->AddComponent<ScreenCamera>();
  shot->follow = &camera;
  // A transparent picture leaves out the background menu's slots.
  Handle<StageControl> stageHandle(&stage);
  shot->showBackdrop = [stageHandle](bool shown) {
    if (StageControl* s = stageHandle.get()) s->ShowBackgroundSlots(shown);
  };
  captureObj->SetActive(false);

  CapturePanel panel = BuildCapturePanel(world, canvas);
  shot->targetImg = panel.picture;
  shot->capturePanel = panel.panel->handle();
  panel.save->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CallSaveScreenShotToDevice));
  panel.share->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::ShareScreenShot));
  panel.close->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CloseCapturePanel));
  panel.transparent->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::ToggleTransparent));
  shot->transparentMark = panel.transparentOn->handle();
  if (Object* place = canvas->FindDescendant("CameraPlace"))
    BuildCameraButton(world, place)->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CallCapture));
}

}  // namespace

void BuildPlayView(World& world, Object* canvas, Camera& camera, StageControl& stage) {
  BuildCameraMove(world, canvas, camera);
  BuildCapture(world, canvas, camera, stage);
  // Zoom and camera have nothing to work on before a stage exists: they
  // appear when the download screen goes.
  if (Object* cover = canvas->FindDescendant("EnterPanel")) {
    auto* reveal = cover->AddComponent<RevealOnDestroy>();
    for (const char* name : {"ZoomPlace", "CameraPlace"})
      if (Object* place = canvas->FindDescendant(name)) {
        place->SetActive(false);
        reveal->revealed.push_back(place->handle());
      }
  }
  stage.showInterstitial = [] {
    if (AdControl* ads = AdControl::Get()) ads->ShowInterstitialAfterQuestion();
  };
  stage.callShowAppAd = [] {
    if (AdControl* ads = AdControl::Get()) ads->CallShowAppAd();
  };
}

}  // namespace plumora::play_scene
