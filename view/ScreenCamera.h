#pragma once
// Pictures of the dressed stage: the capture camera renders into its target
// texture (the size of every picture, 800 x 1000 in the play scene), the
// capture panel shows the picture, and from there the player saves it to the
// gallery (it also becomes the stage's cover in the catalogue) or hands it to
// the share sheet. A save ends with an interstitial advertisement.
//
// The capture frames what the player framed: when `follow` is set, the
// capture camera takes that camera's position and zoom before each rendering.
//
// Picture names are the product name, the stage name (only its letters,
// digits, '-' and '_') and the local time; the gallery never replaces a
// picture, so two saves within one second give two files.
//
// A singleton of the play scene, on the capture camera's object.
// \threadsafety main thread only.

#include <chrono>
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Texture.h"

namespace plumora {

class ScreenCamera : public SceneSingleton<ScreenCamera> {
 public:
  Handle<Camera> cam;            // the capture camera on the same object, taken in Awake
  TextureRef screenshot;         // the picture shown in the panel; empty while it is closed
  Handle<RawImage> targetImg;    // shows `screenshot` in the panel (set in the scene)
  Handle<Object> capturePanel;   // the panel (set in the scene)
  Handle<Camera> follow;         // the player's camera, or none (set in the scene)

  void OnAwake() override;

  void CallCapture();
  void CloseCapturePanel();
  void CallSaveScreenShotToDevice();
  void ShareScreenShot();

  // "<product>_<stage>_<yyyy-MM-dd_HH-mm-ss>.png" on the device's local
  // clock (LocalClock), made anew at each use.
  std::string ScreenShotName() const;
  // A picture rendered by the capture camera now (RGBA8, the target's size).
  TextureRef ReadTexture();

 private:
  Routine AskForSavePermission();
  void SaveScreenShotToDevice();
  void GetNewCover();
  void SaveCallBack(bool success, std::string path);
  static void Message(const std::string& text);
};

}  // namespace plumora
