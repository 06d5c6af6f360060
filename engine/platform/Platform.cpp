#include "engine/platform/Platform.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

#include <string_view>

#include "engine/core/Log.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Input.h"

namespace plumora {
namespace {

// Whether what is drawn into the current window stays there from one present
// to the next: a surface that preserves its buffer, or one that is no window
// at all (SDL's offscreen windows are EGL pbuffers, which a swap leaves be).
// Unknown (not EGL): no.
bool WindowKeepsPixels() {
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
  EGLint behaviour = 0;
  if (eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) && behaviour == EGL_BUFFER_PRESERVED) return true;
  EGLint id = 0, count = 0, types = 0;
  EGLConfig config = nullptr;
  if (!eglQuerySurface(display, surface, EGL_CONFIG_ID, &id)) return false;
  const EGLint byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
  if (!eglChooseConfig(display, byId, &config, 1, &count) || count != 1) return false;
  if (!eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types)) return false;
  return (types & EGL_WINDOW_BIT) == 0 && (types & EGL_PBUFFER_BIT) != 0;
}

}  // namespace

Platform::Platform(PlatformOptions options) : options_(std::move(options)) {}

Platform::~Platform() { Close(); }

bool Platform::Open() {
  if (open_) return true;
  error_.clear();
  if (options_.headless) {
    drawableWidth_ = windowWidth_ = options_.width;
    drawableHeight_ = windowHeight_ = options_.height;
    Screen::Set(drawableWidth_, drawableHeight_);
    open_ = true;
    return true;
  }
  // Touches drive the pointer themselves; SDL's mouse copies of them would double every tap.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("SDL cannot start: ") + SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error_ = std::string("the window cannot be made: ") + SDL_GetError();
    Close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error_ = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (options_.vsync && SDL_GL_SetSwapInterval(1) != 0)
    Log::Info(std::string("vsync unavailable: ") + SDL_GetError());
  renderer_ = std::make_unique<GlRenderer>();
  if (!renderer_->Init()) {
    error_ = "the shaders cannot be built";
    Close();
    return false;
  }
  renderer_->SetUploadBudget(options_.uploadBudgetMs);
  if (options_.paintChangesOnly)
    renderer_->SetKeptFrame(WindowKeepsPixels() ? GlRenderer::KeptFrame::Window : GlRenderer::KeptFrame::Picture);
  UpdateDrawableSize();
  open_ = true;
  return true;
}

void Platform::Close() {
  if (renderer_) {
    renderer_->Shutdown();
    renderer_.reset();
  }
  if (context_) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (sdlStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlStarted_ = false;
  }
  ui_.reset();
  uiWorld_ = nullptr;
  open_ = false;
}

std::uint32_t Platform::windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void Platform::UpdateDrawableSize() {
  if (!window_) return;
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
  Screen::Set(drawableWidth_, drawableHeight_);
}

void Platform::InjectPointer(PointerAction action, Vec2 p) {
  if (!window_) {
    injected_.push_back({action, p});
    return;
  }
  // Window coordinates, as SDL reports real mouse events.
  float sx = drawableWidth_ > 0 ? static_cast<float>(windowWidth_) / drawableWidth_ : 1;
  float sy = drawableHeight_ > 0 ? static_cast<float>(windowHeight_) / drawableHeight_ : 1;
  int x = static_cast<int>(p.x * sx), y = static_cast<int>(p.y * sy);
  SDL_Event e{};
  if (action == PointerAction::Leave) {
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId();
    e.window.event = SDL_WINDOWEVENT_LEAVE;
  } else if (action == PointerAction::Move) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId();
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = pointerDown_ ? SDL_BUTTON_LMASK : 0;
  } else {
    e.type = action == PointerAction::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = action == PointerAction::Down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  if (SDL_PushEvent(&e) < 0) Log::Error(std::string("pointer event lost: ") + SDL_GetError());
}

void Platform::InjectWheel(float steps) {
  if (!window_) {
    injectedWheel_ += steps;
    return;
  }
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowId();
  e.wheel.y = static_cast<Sint32>(steps);
  e.wheel.preciseY = steps;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  if (SDL_PushEvent(&e) < 0) Log::Error(std::string("wheel event lost: ") + SDL_GetError());
}

void Platform::InjectPinch(float distance) {
  if (!window_) {
    injectedPinch_ += distance;
    return;
  }
  SDL_Event e{};
  e.type = SDL_MULTIGESTURE;
  e.mgesture.dDist = distance;
  e.mgesture.numFingers = 2;
  if (SDL_PushEvent(&e) < 0) Log::Error(std::string("pinch event lost: ") + SDL_GetError());
}

void Platform::PollEvents(World& world) {
  Input::BeginFrame();
  UiInputFor(world);
  for (char c : injectedText_) {
    if (c == '\b')
      Input::AddBackspace();
    else if (c == '\n')
      Input::AddReturn();
    else
      Input::AddText(std::string_view(&c, 1));
  }
  injectedText_.clear();
  if (window_ && Input::WantsText() != textInputOn_) {
    textInputOn_ = Input::WantsText();
    if (textInputOn_)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  if (!window_) {
    auto actions = std::move(injected_);
    injected_.clear();
    for (auto& a : actions) HandlePointer(world, a.action, a.position);
    Input::AddWheel(injectedWheel_);
    Input::AddPinch(injectedPinch_);
    injectedWheel_ = injectedPinch_ = 0;
    return;
  }
  float toDrawX = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1;
  float toDrawY = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1;
  SDL_Event e;
  eventsSeen_ = false;
  while (SDL_PollEvent(&e)) {
    eventsSeen_ = true;
    switch (e.type) {
      case SDL_QUIT:
        Quit(world);
        break;
      // A phone about to background the game may end it without another word:
      // the game hears it as losing focus, and saves.
      case SDL_APP_WILLENTERBACKGROUND:
        world.SendFocus(false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: world.SendFocus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: world.SendFocus(false); break;
          case SDL_WINDOWEVENT_LEAVE: HandlePointer(world, PointerAction::Leave, Input::mousePosition()); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateDrawableSize();
            toDrawX = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1;
            toDrawY = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1;
            break;
          default: break;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          HandlePointer(world, PointerAction::Move, {e.motion.x * toDrawX, e.motion.y * toDrawY});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          HandlePointer(world, e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up,
                        {e.button.x * toDrawX, e.button.y * toDrawY});
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID)
          Input::AddWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY);
        break;
      case SDL_TEXTINPUT:
        Input::AddText(e.text.text);
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) Input::AddBackspace();
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) Input::AddReturn();
        break;
      case SDL_MULTIGESTURE:
        // Two or more fingers: the change of their spread, in screen diagonals.
        Input::AddPinch(e.mgesture.dDist);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger down is the pointer until it lifts; others are ignored.
        long long id = static_cast<long long>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN && touchFinger_ < 0) touchFinger_ = id;
        if (id != touchFinger_) break;
        Vec2 p{e.tfinger.x * drawableWidth_, e.tfinger.y * drawableHeight_};
        if (e.type == SDL_FINGERDOWN) {
          HandlePointer(world, PointerAction::Move, p);
          HandlePointer(world, PointerAction::Down, p);
        } else if (e.type == SDL_FINGERMOTION) {
          HandlePointer(world, PointerAction::Move, p);
        } else {
          HandlePointer(world, PointerAction::Up, p);
          // A finger does not hover: the last button pressed must not keep a hover look.
          HandlePointer(world, PointerAction::Leave, p);
          touchFinger_ = -1;
        }
        break;
      }
      default: break;
    }
  }
}

void Platform::Draw(World& world) {
  if (!renderer_ || !window_) {
    if (screenshotFile_) {
      Log::Error("screenshot " + screenshotFile_->string() + " not written: nothing is drawn headless");
      screenshotFile_.reset();
      screenshotFailed_ = true;
    }
    return;
  }
  // The window goes with the quit: a frame drawn after it was asked for would
  // never be seen (one still owed to a screenshot is drawn).
  if (world.quitRequested() && !screenshotFile_) return;
  if (options_.skipUnchangedFrames) {
    std::uint64_t signature = renderer_->Signature(world, drawableWidth_, drawableHeight_);
    // Pictures left for later by the last frame's upload budget are drawn as they come.
    bool mustDraw = !drawnOnce_ || eventsSeen_ || screenshotFile_.has_value() || renderer_->UploadsBehind();
    if (!mustDraw && signature == lastSignature_) {
      ++framesSkipped_;
      return;
    }
    lastSignature_ = signature;
  }
  drawnOnce_ = true;
  // The next frame is queued only once the last one is done: a software
  // rasteriser would otherwise pile frames up (and memory with them). Waiting
  // here rather than right after presenting lets the rasteriser's threads
  // finish a frame while the next one updates (or the loop sleeps).
  if (frameInFlight_) glFinish();
  renderer_->SetFrameSpent(world.FrameWallMs());
  renderer_->DrawFrame(world, drawableWidth_, drawableHeight_);
  if (screenshotFile_) WriteScreenshot();
  SDL_GL_SwapWindow(window_);
  glFlush();
  frameInFlight_ = true;
  ++framesDrawn_;
}

bool Platform::offscreen() const {
  const char* driver = window_ ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver && std::string_view(driver) == "offscreen";
}

int Platform::refreshRate() const {
  SDL_DisplayMode mode{};
  if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

}  // namespace plumora
