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
// A save never holds the frame for its PNG encodes: the pictures are taken
// (read back) at the press, the panel closes, and the two encodes (the cover
// and the gallery picture) run side by side on the worker pool at
// kSaveLevel. Back on the main thread, in this order: the player-made cover
// is stored, the gallery is handed the fresh picture, its answer is shown,
// then the interstitial. A save confirmed while another is still running
// waits for it (the player gets both pictures, one after the other, each
// with its own message).
//
// A confirmed save is the player's: leaving the scene does not drop it. The
// cover and the gallery picture still arrive (the message and the
// interstitial, which belong to the scene, do not); a quit finishes them on
// the spot and saves the preferences again.
//
// A share takes the shown picture and its name at the press and encodes it on
// the worker pool too; the share sheet gets it back on the main thread. The
// panel stays open and no advertisement follows.
//
// A singleton of the play scene, on the capture camera's object.
// \threadsafety main thread only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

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
  // Save writes the characters alone on a transparent background: the
  // picture rendered without `showBackdrop`'s objects and with a clear
  // background (the panel's picture and the cover stay whole).
  bool transparent = false;
  std::function<void(bool shown)> showBackdrop;  // set in the scene
  Handle<Object> transparentMark;                // shown on the toggle while on (set in the scene)

  // zlib level of the saved pictures, chosen with bench_capture_save: on a
  // stage picture level 3 encodes about seven times faster than 9 and its
  // files are no bigger (zlib's long searches buy nothing on flat colours).
  static constexpr int kSaveLevel = 3;

  void OnAwake() override;
  // Starts the saves still waiting and waits for the encodes (their
  // hand-overs, posted to the world's queue, need nothing of this component).
  void OnRelease() override;
  // Hands every confirmed save over now and saves the preferences again:
  // after a quit nothing drains the queue.
  void OnApplicationQuit() override;

  // Renders the picture in the frame after the press, reads it back in the
  // next and shows the panel with it in the one after (see Capture).
  void CallCapture();
  // The capture panel's "Transparent" toggle.
  void ToggleTransparent();
  void CloseCapturePanel();
  void CallSaveScreenShotToDevice();
  void ShareScreenShot();

  // "<product>_<stage>_<yyyy-MM-dd_HH-mm-ss>.png" on the device's local
  // clock (LocalClock), made anew at each use.
  std::string ScreenShotName() const;
  // A picture rendered by the capture camera now (RGBA8, the target's size);
  // `clear`: without the backdrop, on a transparent background, its colours
  // not premultiplied (as a PNG holds them).
  TextureRef ReadTexture(bool clear = false);
  // ReadTexture's halves, for frames of their own: the render (handed to the
  // rasteriser at once; false without a target) and the read-back of the
  // target as the last render left it.
  bool RenderPicture(bool clear);
  TextureRef ReadPicture(bool clear);

 private:
  // One confirmed save: its pictures' pixels (never the textures, which must
  // die on the main thread), taken at the press, and what the encodes made
  // of them. Shared by the two encode jobs and the main thread; the jobs
  // write only their own result, and the last one to finish posts the
  // hand-over.
  struct PendingSave {
    std::shared_ptr<const Image> cover;  // the picture the panel showed; null: no cover is stored
    std::shared_ptr<const Image> fresh;  // rendered at the press; null: the gallery gets no picture
    std::string name;                    // ScreenShotName at the press
    std::string coverKey;                // the stage's player-made cover key
    std::string coverText;               // Base64 of the cover's PNG, once encoded
    std::vector<std::uint8_t> png;       // the fresh picture's PNG, once encoded
    std::atomic<int> encoding{2};        // encodes still running
    bool freshRendered = false;          // rendered into the target, not read back yet (main thread)
    bool freshClear = false;             // rendered without the backdrop, on a clear background
    bool started = false;                // its encodes were submitted (main thread)
    bool handedOver = false;             // cover stored, gallery asked (main thread)
  };
  using SaveRef = std::shared_ptr<PendingSave>;

  Routine AskForSavePermission();
  Routine Capture();
  // Puts the capture camera where the player's camera looks, at its zoom.
  void Follow();
  RoutineHandle capture_;
  // Queues a save with the panel's picture as its cover and renders its
  // fresh picture, which FinishFresh reads back (a frame later, or at once
  // when the save must start before that).
  SaveRef SaveScreenShotToDevice();
  void FinishFresh(PendingSave& save);
  // Encodes a save on the worker pool; its answer comes to SaveCallBack
  // while this component lives.
  void StartSave(const SaveRef& save);
  // Stores the cover and hands the gallery its picture, once per save.
  // Needs nothing of the component: it also runs after the scene is gone.
  static void HandOver(PendingSave& save, std::function<void(bool, std::string)> answer);
  void SaveCallBack(bool success, std::string path);
  // Hands an encoded share to the share sheet.
  void ShareEncoded(std::vector<std::uint8_t> png, std::string name);
  static void Message(const std::string& text);
  // Told when no share sheet takes the picture (none installed, or its opener did not start).
  static constexpr const char* kCannotShare = "no app could take the picture to share it";

  std::deque<SaveRef> saves_;  // the front one is running
  // The saves' encode jobs. Kept here, not in PendingSave: a job's shared state
  // holds the job, which holds its save, so a save holding its own future
  // would never be freed.
  std::vector<std::future<void>> encodes_;
  void WaitForEncodes();
  std::vector<std::future<void>> sharing_;  // share encodes, the finished ones dropped at the next share
};

}  // namespace plumora
