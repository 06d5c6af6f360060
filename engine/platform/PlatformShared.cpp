// The parts of Platform that are the same on the desktop (Platform.cpp, SDL2)
// and on the web (web/platform/WebPlatform.cpp): pointer actions into the
// interface, quitting, and screenshots read back from the renderer.
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/Png.h"
#include "engine/platform/Platform.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Input.h"

namespace plumora {

UiInput& Platform::UiInputFor(World& world) {
  // One UiInput serves one world, told apart by address. Asking for another world replaces it, so
  // a reference from an earlier call must not be kept across that.
  if (!ui_ || uiWorld_ != &world) {
    ui_ = std::make_unique<UiInput>(world);
    uiWorld_ = &world;
  }
  return *ui_;
}

void Platform::HandlePointer(World& world, PointerAction action, Vec2 p) {
  UiInput& ui = UiInputFor(world);
  Input::SetPointer(p);
  // Input takes drawable pixels, the interface canvas units.
  Vec2 c = Screen::canvasViewport().ScreenToCanvas(p);
  switch (action) {
    case PointerAction::Move:
      ui.PointerMove(c);
      break;
    case PointerAction::Down:
      // A second Down with no Up between is dropped, as is a stray Up below, so presses and
      // releases stay paired in Input and the interface alike.
      if (pointerDown_) return;
      pointerDown_ = true;
      Input::SetButton(true);
      ui.PointerDown(c);
      break;
    case PointerAction::Up:
      if (!pointerDown_) return;
      pointerDown_ = false;
      Input::SetButton(false);
      ui.PointerUp(c);
      break;
    case PointerAction::Leave:
      ui.PointerLeave();
      break;
  }
}

void Platform::InjectText(std::string_view text) { injectedText_ += text; }

void Platform::Quit(World& world) {
  if (!quitSent_) {
    // Set before SendQuit runs, so a Quit called from within it does not send the event twice.
    quitSent_ = true;
    world.SendQuit();
  }
  world.RequestQuit();
}

std::optional<Image> Platform::CaptureFrame(World& world) {
  if (!renderer_) return std::nullopt;
  renderer_->DrawFrame(world, drawableWidth_, drawableHeight_);
  return renderer_->ReadScreen(drawableWidth_, drawableHeight_);
}

bool Platform::RequestScreenshot(std::filesystem::path file) {
  if (!renderer_) {
    Log::Error("screenshot " + file.string() + " not written: nothing is drawn headless");
    return false;
  }
  // There is one slot: a second request before the next drawn frame replaces the first.
  screenshotFile_ = std::move(file);
  return true;
}

void Platform::WriteScreenshot() {
  std::filesystem::path file = *screenshotFile_;
  // Cleared before the write, so a failure is not tried again on the next frame;
  // screenshotsWritten tells how it went.
  screenshotFile_.reset();
  Image image = renderer_->ReadScreen(drawableWidth_, drawableHeight_);
  std::vector<std::uint8_t> png = EncodePng(image);
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes the last bytes, so the stream test below also catches a failed flush or a file
  // that never opened.
  out.close();
  screenshotFailed_ = png.empty() || !out;
  if (screenshotFailed_) {
    Log::Error("screenshot " + file.string() + " could not be written");
  } else {
    ++screenshotsWritten_;
    Log::Info("screenshot " + file.string() + " written");
  }
}

}  // namespace plumora
