#include "view/ScreenCamera.h"

#include <algorithm>
#include <ctime>

#include "records/SaveKeys.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/io/Base64.h"
#include "engine/io/IoServices.h"
#include "engine/io/Png.h"
#include "engine/io/Preferences.h"
#include "engine/io/WorkerPool.h"
#include "engine/render/RenderDevice.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ShareSheet.h"
#include "view/AdControl.h"
#include "widgets/Warning.h"

namespace plumora {

void ScreenCamera::OnAwake() { cam = object().GetComponent<Camera>(); }

void ScreenCamera::WaitForEncodes() {
  // Through the pool: where it has no threads (the web) Wait runs the jobs.
  for (std::future<void>& f : encodes_) WorkerPool::Shared().Wait(f);
  encodes_.clear();
}

void ScreenCamera::OnRelease() {
  for (const SaveRef& save : saves_)
    if (!save->started) StartSave(save);
  WaitForEncodes();
  for (std::future<void>& f : sharing_) WorkerPool::Shared().Wait(f);
}

void ScreenCamera::OnApplicationQuit() {
  bool stored = false;
  for (const SaveRef& save : saves_)
    if (!save->started) StartSave(save);
  WaitForEncodes();
  for (const SaveRef& save : saves_) {
    stored = stored || (save->cover && !save->handedOver);
    HandOver(*save, [](bool, std::string) {});
  }
  saves_.clear();
  // The controller saved the preferences before this cover was stored.
  if (GameControl* game = GameControl::Get(); game && stored) game->SavePreferences();
}

void ScreenCamera::Follow() {
  Camera* c = cam.get();
  Camera* f = follow.get();
  if (!c || !f) return;
  Vec3 p = f->object().Position();
  Vec3 own = object().Position();
  object().localPosition.x += p.x - own.x;
  object().localPosition.y += p.y - own.y;
  c->orthographicSize = f->orthographicSize;
}

bool ScreenCamera::RenderPicture(bool clear) {
  Camera* c = cam.get();
  if (!c || !c->targetTexture) return false;
  Follow();
  if (!clear) {
    c->Render();
    return true;
  }
  const Color background = c->backgroundColor;
  c->backgroundColor = {background.r, background.g, background.b, 0};
  if (showBackdrop) showBackdrop(false);
  c->Render();
  if (showBackdrop) showBackdrop(true);
  c->backgroundColor = background;
  return true;
}

TextureRef ScreenCamera::ReadPicture(bool clear) {
  Camera* c = cam.get();
  if (!c || !c->targetTexture) return {};
  TextureRef picture = ReadPixels(*c->targetTexture);
  if (!clear || !picture || !picture->image) return picture;
  // Blending over a clear target leaves colours multiplied by their alpha.
  std::vector<std::uint8_t>& px = picture->image->pixels;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    if (a == 0 || a == 255) continue;
    for (std::size_t k = 0; k < 3; ++k)
      px[i + k] = static_cast<std::uint8_t>(std::min(255u, (px[i + k] * 255u + a / 2) / a));
  }
  ++picture->revision;
  return picture;
}

TextureRef ScreenCamera::ReadTexture(bool clear) {
  if (!RenderPicture(clear)) return {};
  return ReadPicture(clear);
}

void ScreenCamera::ToggleTransparent() {
  transparent = !transparent;
  if (Object* mark = transparentMark.get()) mark->SetActive(transparent);
}

void ScreenCamera::CallCapture() {
  // One picture at a time: a press while one is being taken does nothing.
  if (IsRoutineRunning(capture_)) return;
  object().SetActive(true);
  capture_ = StartRoutine(Capture());
}

Routine ScreenCamera::Capture() {
  // No frame holds two of the heavy parts (on a software rasteriser the
  // picture costs more than a frame): the press's own frame draws the
  // button's look; the next renders the picture, which the rasteriser draws
  // while the main thread waits for the frame after; that one reads it back;
  // neither draws anything new, so the window's frames are skipped; the
  // next shows the panel, uploading the picture and drawing the window.
  co_await NextFrame();
  if (!RenderPicture(false)) co_return;
  co_await NextFrame();
  screenshot = ReadPicture(false);
  co_await NextFrame();
  if (Object* panel = capturePanel.get()) panel->SetActive(true);
  if (RawImage* img = targetImg.get()) img->texture = screenshot;
}

void ScreenCamera::CloseCapturePanel() {
  StopRoutine(capture_);
  screenshot.reset();
  if (RawImage* img = targetImg.get()) img->texture.reset();
  if (Object* panel = capturePanel.get()) panel->SetActive(false);
  object().SetActive(false);
}

void ScreenCamera::CallSaveScreenShotToDevice() {
  Warning* dialog = Warning::Get();
  if (!dialog) return;
  dialog->CallAskWarning(
      "save screenshot to device ?", BindTo(this, [](ScreenCamera& s) { s.StartRoutine(s.AskForSavePermission()); }),
      nullptr);
}

void ScreenCamera::Message(const std::string& text) {
  if (Warning* dialog = Warning::Get()) dialog->CallWarning(text);
}

Routine ScreenCamera::AskForSavePermission() {
  co_await EndOfFrame();
  GallerySaver* gallery = DeviceServices::Current().gallery;
  if (!gallery) {
    Log::Error("no gallery to save pictures to");
    co_return;
  }
  switch (gallery->CheckWritePermission()) {
    case GalleryPermission::Denied:
      gallery->OpenSettings();
      Message("need permission to access gallery");
      co_return;
    case GalleryPermission::Granted:
      break;
    case GalleryPermission::ShouldAsk: {
      GalleryPermission answer = gallery->RequestWritePermission();
      co_await EndOfFrame();
      if (answer == GalleryPermission::Denied) {
        Message("need permission to access gallery");
        co_return;
      }
      break;
    }
  }
  // As with the capture, the fresh picture is rendered now and read back in
  // the next frame, which draws nothing new; the panel closes in the one
  // after. The save is queued at once: leaving in between still keeps it.
  SaveRef save = SaveScreenShotToDevice();
  co_await NextFrame();
  FinishFresh(*save);
  co_await NextFrame();
  CloseCapturePanel();
  if (!saves_.empty() && saves_.front() == save && !save->started) StartSave(save);
}

ScreenCamera::SaveRef ScreenCamera::SaveScreenShotToDevice() {
  auto save = std::make_shared<PendingSave>();
  if (screenshot) save->cover = screenshot->image;
  save->freshClear = transparent;
  save->freshRendered = RenderPicture(transparent);
  save->name = ScreenShotName();
  save->coverKey = SaveKeys::PlayerCover(ToLower(GameControl::CurrentStage()));
  saves_.push_back(save);
  return save;
}

void ScreenCamera::FinishFresh(PendingSave& save) {
  if (!save.freshRendered) return;
  save.freshRendered = false;
  if (TextureRef fresh = ReadPicture(save.freshClear)) save.fresh = fresh->image;
}

void ScreenCamera::StartSave(const SaveRef& save) {
  FinishFresh(*save);  // a save started before its frame came (leaving, quitting)
  save->started = true;
  MainQueue& queue = world().mainQueue();
  auto answer = BindTo(this, [](ScreenCamera& s, bool ok, std::string path) { s.SaveCallBack(ok, std::move(path)); });
  auto finished = [save, &queue, answer] {
    if (save->encoding.fetch_sub(1) == 1) queue.Post([save, answer] { HandOver(*save, answer); });
  };
  WorkerPool& pool = WorkerPool::Shared();
  std::erase_if(encodes_, [](const std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  encodes_.push_back(pool.Submit([save, finished] {
    if (save->cover) save->coverText = EncodeBase64(EncodePng(*save->cover, kSaveLevel));
    finished();
  }));
  encodes_.push_back(pool.Submit([save, finished] {
    if (save->fresh) save->png = EncodePng(*save->fresh, kSaveLevel);
    finished();
  }));
}

void ScreenCamera::HandOver(PendingSave& save, std::function<void(bool, std::string)> answer) {
  if (save.handedOver) return;
  save.handedOver = true;
  // The cover first: it is the player's picture even when the gallery fails.
  if (save.cover) IoServices::Prefs().SetString(save.coverKey, std::move(save.coverText));
  const DeviceServices& device = DeviceServices::Current();
  std::string name = save.name;  // the answer may run inside SaveImage and end this save
  if (device.gallery)
    device.gallery->SaveImage(save.png, device.productName, name, std::move(answer));
  else
    answer(false, name);
  save.png.clear();
  save.png.shrink_to_fit();
}

void ScreenCamera::SaveCallBack(bool success, std::string path) {
  if (success)
    Message("saved to " + path + " complete");
  else
    Message("fail to save image " + path);
  if (AdControl* ads = AdControl::Get()) ads->ShowInterstitial();
  saves_.pop_front();
  if (!saves_.empty()) StartSave(saves_.front());
}

void ScreenCamera::ShareScreenShot() {
  if (!screenshot || !screenshot->image) return;
  if (!DeviceServices::Current().share) {
    Log::Error("no share sheet to hand the picture to");
    Message(kCannotShare);
    return;
  }
  std::erase_if(sharing_, [](const std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  MainQueue& queue = world().mainQueue();
  auto encoded = BindTo(this, [](ScreenCamera& s, std::vector<std::uint8_t> png, std::string name) {
    s.ShareEncoded(std::move(png), std::move(name));
  });
  std::shared_ptr<const Image> picture = screenshot->image;
  sharing_.push_back(WorkerPool::Shared().Submit([picture, name = ScreenShotName(), &queue, encoded]() mutable {
    queue.Post([encoded, png = EncodePng(*picture), name = std::move(name)]() mutable {
      encoded(std::move(png), std::move(name));
    });
  }));
}

void ScreenCamera::ShareEncoded(std::vector<std::uint8_t> png, std::string name) {
  ShareSheet* sheet = DeviceServices::Current().share;
  if (!sheet) {
    Log::Error("no share sheet to hand the picture to");
    Message(kCannotShare);
    return;
  }
  ShareSheet::Request request;
  request.AddFile(std::move(png), std::move(name));
  // The answer comes later (the desktop's opener starts on the pool): the
  // panel may be gone by then, the dialog is not.
  sheet->Share(std::move(request), [](bool shown) {
    if (shown) return;
    Log::Error("the picture could not be shared");
    Message(kCannotShare);
  });
}

std::string ScreenCamera::ScreenShotName() const {
  std::time_t t = std::chrono::system_clock::to_time_t(LocalClock::Now());
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return DeviceServices::Current().productName + "_" + KeepNameCharacters(GameControl::CurrentStage()) + "_" + stamp + ".png";
}

}  // namespace plumora
