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

namespace plumora::play_scene {

namespace {

// The allowed area of the view: the background fills it.
constexpr Vec3 kBoundsLow{-8, -10, 0};
constexpr Vec3 kBoundsHigh{8, 10, 0};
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

  if (Object* place = canvas->FindDescendant("ZoomPlace")) {
    Slider* zoom = BuildZoomSlider(world, place);
    zoom->onValueChanged.AddSceneBinding(BindTo(move, [](CameraMove& m, float) { m.CameraZoom(); }));
    move->slider = zoom;
  }
}

// The capture camera follows the player's camera; the Camera button opens the panel.
void BuildCapture(World& world, Object* canvas, Camera& camera) {
  Object* captureObj = world.CreateObject("CaptureCamera");
  captureObj->localPosition = camera.object().localPosition;
  auto* capture = captureObj->AddComponent<Camera>();
  capture->enabled = false;  // renders on demand only
  capture->backgroundColor = camera.backgroundColor;
  capture->targetTexture = MakeRenderTexture(kPictureWidth, kPictureHeight);
  auto* shot = captureObj->AddComponent<ScreenCamera>();
  shot->follow = &camera;
  captureObj->SetActive(false);

  CapturePanel panel = BuildCapturePanel(world, canvas);
  shot->targetImg = panel.picture;
  shot->capturePanel = panel.panel->handle();
  panel.save->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CallSaveScreenShotToDevice));
  panel.share->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::ShareScreenShot));
  panel.close->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CloseCapturePanel));
  if (Object* place = canvas->FindDescendant("CameraPlace"))
    BuildCameraButton(world, place)->onClick.AddSceneBinding(Bind(shot, &ScreenCamera::CallCapture));
}

}  // namespace

void BuildPlayView(World& world, Object* canvas, Camera& camera, StageControl& stage) {
  BuildCameraMove(world, canvas, camera);
  BuildCapture(world, canvas, camera);
  stage.showInterstitial = [] {
    if (AdControl* ads = AdControl::Get()) ads->ShowInterstitial();
  };
  stage.callShowAppAd = [] {
    if (AdControl* ads = AdControl::Get()) ads->CallShowAppAd();
  };
}

}  // namespace plumora::play_scene
