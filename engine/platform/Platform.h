#pragma once
// The desktop side of a frame: an SDL2 window (portrait, resizable) with a GL
// ES 2 context and vsync, the GL renderer, and window events turned into the
// engine's: mouse and touch as one pointer (to Input and to the interface
// through UiInput), focus gained / lost (World::SendFocus), window close
// (World::SendQuit, then RequestQuit). With SDL_VIDEODRIVER=offscreen the same
// code draws without a display (EGL, Mesa's software rasteriser).
//
// Headless mode opens no window and draws nothing; pointer actions injected by
// a script still reach the interface through the same path.
//
// Each frame drawn is finished (glFinish) before the next is drawn, at most
// one frame is in flight: the rasteriser finishes one while the next updates. With
// skipUnchangedFrames a frame that would look like the last one presented is
// neither drawn nor presented, so a still screen costs no drawing at all.
//
// The web build has the same class over the page's canvas, WebGL and the
// browser's events (web/platform/WebPlatform.cpp); the code both share is in
// PlatformShared.cpp.
//
// Ownership and lifetime: one per run, outliving the World frames it serves;
// install it with World::SetPlatform. Opening it makes its renderer the current
// RenderDevice until it closes.
// \threadsafety main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/io/Image.h"
#include "engine/ui/UiInput.h"

struct SDL_Window;

namespace plumora {

class GlRenderer;

struct PlatformOptions {
  int width = 540;   // window size in screen coordinates
  int height = 960;
  bool headless = false;
  bool vsync = true;
  // Draw and present only frames that would look different from the last one
  // presented (see GlRenderer::Signature), or that follow input or a
  // screenshot request. Off: every frame is drawn (scripts, benchmarks).
  bool skipUnchangedFrames = false;
  // Milliseconds of picture uploads a frame may spend (GlRenderer::SetUploadBudget);
  // 0: every picture uploads in the first frame that draws it (scripts, tests).
  double uploadBudgetMs = 0;
  // Paint only what changed since the last frame: into the window when it
  // keeps its pixels between presents, otherwise into a kept picture copied
  // to it (GlRenderer::KeptFrame). Off: every frame is painted whole.
  bool paintChangesOnly = true;
  std::string title = "Plumora";
};

// Leave: the pointer is gone from the screen (a finger lifted): nothing stays hovered.
enum class PointerAction { Move, Down, Up, Leave };

class Platform final : public FramePlatform {
 public:
  explicit Platform(PlatformOptions options = {});
  ~Platform() override;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Opens the window and the GL context (or, headless, only sets the screen size).
  // \returns false when SDL, the window, the ES 2 context or the shaders fail; error() says why.
  bool Open();
  void Close();
  bool isOpen() const { return open_; }
  bool headless() const { return options_.headless; }
  // Whether the window is drawn by SDL's offscreen driver (no one can see it).
  bool offscreen() const;
  const std::string& error() const { return error_; }

  void PollEvents(World& world) override;
  // Ends the run the way closing the window does: OnApplicationQuit once, then RequestQuit.
  void Quit(World& world);
  void Draw(World& world) override;

  // A pointer action at a position in drawable pixels (top-left, y down), handled
  // at the next PollEvents exactly as a mouse event would be: in a window it is
  // pushed into SDL's event queue, headless it waits in our own.
  void InjectPointer(PointerAction action, Vec2 position);
  // Wheel steps (away from the player positive) handled at the next PollEvents
  // as a mouse wheel would be.
  void InjectWheel(float steps);
  // A two-finger pinch (the change of the fingers' spread in screen diagonals,
  // apart positive) handled at the next PollEvents as a touch gesture would be.
  void InjectPinch(float distance);
  // Text (UTF-8) typed at the next PollEvents as the system's text input
  // would type it; "\b" stands for a Backspace press and "\n" for Return.
  void InjectText(std::string_view text);

  // Writes the next frame drawn as a PNG (folders are made). Headless: refused.
  // \returns false when it cannot be done.
  bool RequestScreenshot(std::filesystem::path file);
  bool screenshotPending() const { return screenshotFile_.has_value(); }
  // Screenshots written so far, and whether the last one failed.
  int screenshotsWritten() const { return screenshotsWritten_; }
  bool lastScreenshotFailed() const { return screenshotFailed_; }

  // Draws the world now, without presenting, and reads back what the window
  // shows (RGBA8, top row first); null headless.
  std::optional<Image> CaptureFrame(World& world);

  // The interface input of the world being polled (made at the first poll).
  UiInput* uiInput() { return ui_.get(); }
  UiInput& UiInputFor(World& world);
  GlRenderer* renderer() { return renderer_.get(); }
  // Frames drawn and presented, and frames left undrawn because nothing changed.
  std::uint64_t framesDrawn() const { return framesDrawn_; }
  std::uint64_t framesSkipped() const { return framesSkipped_; }
  // The display's refresh rate in frames a second (60 when it is not known or headless).
  int refreshRate() const;
  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  std::uint32_t windowId() const;

 private:
  void HandlePointer(World& world, PointerAction action, Vec2 position);
  void UpdateDrawableSize();
  void WriteScreenshot();

  PlatformOptions options_;
  bool open_ = false;
  bool sdlStarted_ = false;
  std::string error_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;

  World* uiWorld_ = nullptr;
  std::unique_ptr<UiInput> ui_;
  struct Injected {
    PointerAction action;
    Vec2 position;
  };
  std::vector<Injected> injected_;  // headless only
  float injectedWheel_ = 0;         // headless only
  float injectedPinch_ = 0;         // headless only
  std::string injectedText_;
  bool textInputOn_ = false;        // the system's text input, as last set
  bool pointerDown_ = false;
  long long touchFinger_ = -1;  // the finger that drives the pointer, or -1
  bool quitSent_ = false;

  bool eventsSeen_ = false;  // this frame's poll found window events
  bool drawnOnce_ = false;
  bool frameInFlight_ = false;  // presented, perhaps still being rasterised
  std::uint64_t lastSignature_ = 0;
  std::uint64_t framesDrawn_ = 0;
  std::uint64_t framesSkipped_ = 0;

  std::optional<std::filesystem::path> screenshotFile_;
  int screenshotsWritten_ = 0;
  bool screenshotFailed_ = false;
};

}  // namespace plumora
