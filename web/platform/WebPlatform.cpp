// The web side of Platform: the page's canvas ("#canvas") with a WebGL 1
// context (GL ES 2), sized to the window in CSS pixels times the device pixel
// ratio and following resizes; mouse, wheel and touch events from
// emscripten's html5 callbacks, queued as they arrive and handled at the next
// PollEvents as SDL's queue is on the desktop; the page hidden or shown as
// focus lost or gained. The browser presents what a frame drew when the
// animation frame returns, so Draw neither swaps nor waits.
#include <emscripten/html5.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Input.h"

namespace plumora {
namespace {

constexpr const char* kCanvas = "#canvas";

// One browser event as the frame will handle it.
struct PageEvent {
  enum class Kind { Pointer, Wheel, Pinch, Focus, Resize };
  Kind kind = Kind::Pointer;
  PointerAction action = PointerAction::Move;
  Vec2 position;    // Pointer: CSS pixels from the canvas's top left
  float amount = 0;  // Wheel: steps away from the player; Pinch: spread change in screen diagonals
  bool focus = false;
  long long finger = -1;  // Pointer from a touch: its identifier
};

struct PageEvents {
  std::vector<PageEvent> queue;
  int touchFinger = -1;   // the finger that drives the pointer
  float pinchSpread = 0;  // two fingers: their last distance, in CSS pixels
  bool buttonDown = false;
};

PageEvents& Events() {
  static PageEvents events;
  return events;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  PageEvent ev;
  ev.position = {static_cast<float>(e->targetX), static_cast<float>(e->targetY)};
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    if (e->button != 0) return EM_FALSE;
    ev.action = PointerAction::Down;
    Events().buttonDown = true;
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
    if (e->button != 0) return EM_FALSE;
    ev.action = PointerAction::Up;
    Events().buttonDown = false;
  } else if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
    ev.action = PointerAction::Leave;
  } else {
    ev.action = PointerAction::Move;
  }
  Events().queue.push_back(ev);
  return EM_TRUE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
  PageEvent ev;
  ev.kind = PageEvent::Kind::Wheel;
  // A wheel notch is about 100 CSS pixels (line mode: 3 lines); down is toward the player.
  double delta = e->deltaMode == DOM_DELTA_PIXEL ? e->deltaY / 100.0 : e->deltaMode == DOM_DELTA_LINE ? e->deltaY / 3.0 : e->deltaY;
  ev.amount = static_cast<float>(-delta);
  Events().queue.push_back(ev);
  return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  PageEvents& events = Events();
  // Two fingers or more: their spread's change, as SDL's multigesture reports it.
  int down = 0;
  const EmscriptenTouchPoint* fingers[2] = {nullptr, nullptr};
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    bool lifted = (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) && t.isChanged;
    if (!lifted && down < 2) fingers[down++] = &t;
  }
  if (down == 2) {
    double dx = fingers[0]->targetX - fingers[1]->targetX, dy = fingers[0]->targetY - fingers[1]->targetY;
    float spread = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    float diagonal = static_cast<float>(std::sqrt(w * w + h * h));
    if (events.pinchSpread > 0 && diagonal > 0) {
      PageEvent ev;
      ev.kind = PageEvent::Kind::Pinch;
      ev.amount = (spread - events.pinchSpread) / diagonal;
      events.queue.push_back(ev);
    }
    events.pinchSpread = spread;
  } else {
    events.pinchSpread = 0;
  }
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    // The first finger down is the pointer until it lifts; others are ignored.
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && events.touchFinger < 0) events.touchFinger = t.identifier;
    if (t.identifier != events.touchFinger) continue;
    PageEvent ev;
    ev.position = {static_cast<float>(t.targetX), static_cast<float>(t.targetY)};
    ev.finger = t.identifier;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      ev.action = PointerAction::Move;
      events.queue.push_back(ev);
      ev.action = PointerAction::Down;
      events.queue.push_back(ev);
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      ev.action = PointerAction::Move;
      events.queue.push_back(ev);
    } else {
      ev.action = PointerAction::Up;
      events.queue.push_back(ev);
      // A finger does not hover: the last button pressed must not keep a hover look.
      ev.action = PointerAction::Leave;
      events.queue.push_back(ev);
      events.touchFinger = -1;
    }
  }
  // Taken here: the browser would otherwise copy each tap into mouse events.
  return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  PageEvent ev;
  ev.kind = PageEvent::Kind::Focus;
  ev.focus = !e->hidden;
  Events().queue.push_back(ev);
  return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  PageEvent ev;
  ev.kind = PageEvent::Kind::Resize;
  Events().queue.push_back(ev);
  return EM_FALSE;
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
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.majorVersion = 1;  // WebGL 1 is GL ES 2
  attributes.minorVersion = 0;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) {
    error_ = "no WebGL context on " + std::string(kCanvas) + " (" + std::to_string(context) + ")";
    return false;
  }
  emscripten_webgl_make_context_current(context);
  context_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
  renderer_ = std::make_unique<GlRenderer>();
  if (!renderer_->Init()) {
    error_ = "the shaders cannot be built";
    Close();
    return false;
  }
  // The page clears the canvas's buffer once it has shown it: the frame is
  // kept in a picture and copied in.
  if (options_.paintChangesOnly) renderer_->SetKeptFrame(GlRenderer::KeptFrame::Picture);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseleave_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, OnWheel);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnResize);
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
    emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context_)));
    context_ = nullptr;
  }
  ui_.reset();
  uiWorld_ = nullptr;
  open_ = false;
}

std::uint32_t Platform::windowId() const { return 0; }

void Platform::UpdateDrawableSize() {
  if (!context_) return;
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  const double ratio = emscripten_get_device_pixel_ratio();
  windowWidth_ = static_cast<int>(cssWidth);
  windowHeight_ = static_cast<int>(cssHeight);
  drawableWidth_ = std::max(1, static_cast<int>(cssWidth * ratio + 0.5));
  drawableHeight_ = std::max(1, static_cast<int>(cssHeight * ratio + 0.5));
  emscripten_set_canvas_element_size(kCanvas, drawableWidth_, drawableHeight_);
  Screen::Set(drawableWidth_, drawableHeight_);
}

void Platform::InjectPointer(PointerAction action, Vec2 p) {
  if (!context_) {
    injected_.push_back({action, p});
    return;
  }
  PageEvent ev;
  ev.action = action;
  // CSS pixels, as the browser reports real events.
  float sx = drawableWidth_ > 0 ? static_cast<float>(windowWidth_) / drawableWidth_ : 1;
  float sy = drawableHeight_ > 0 ? static_cast<float>(windowHeight_) / drawableHeight_ : 1;
  ev.position = {p.x * sx, p.y * sy};
  Events().queue.push_back(ev);
}

void Platform::InjectWheel(float steps) {
  if (!context_) {
    injectedWheel_ += steps;
    return;
  }
  PageEvent ev;
  ev.kind = PageEvent::Kind::Wheel;
  ev.amount = steps;
  Events().queue.push_back(ev);
}

void Platform::InjectPinch(float distance) {
  if (!context_) {
    injectedPinch_ += distance;
    return;
  }
  PageEvent ev;
  ev.kind = PageEvent::Kind::Pinch;
  ev.amount = distance;
  Events().queue.push_back(ev);
}

void Platform::PollEvents(World& world) {
  Input::BeginFrame();
  UiInputFor(world);
  if (!context_) {
    auto actions = std::move(injected_);
    injected_.clear();
    for (auto& a : actions) HandlePointer(world, a.action, a.position);
    Input::AddWheel(injectedWheel_);
    Input::AddPinch(injectedPinch_);
    injectedWheel_ = injectedPinch_ = 0;
    return;
  }
  auto events = std::move(Events().queue);
  Events().queue.clear();
  eventsSeen_ = !events.empty();
  for (const PageEvent& e : events) {
    float toDrawX = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1;
    float toDrawY = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1;
    switch (e.kind) {
      case PageEvent::Kind::Pointer:
        HandlePointer(world, e.action,
                      e.action == PointerAction::Leave ? Input::mousePosition()
                                                       : Vec2{e.position.x * toDrawX, e.position.y * toDrawY});
        break;
      case PageEvent::Kind::Wheel: Input::AddWheel(e.amount); break;
      case PageEvent::Kind::Pinch: Input::AddPinch(e.amount); break;
      case PageEvent::Kind::Focus: world.SendFocus(e.focus); break;
      case PageEvent::Kind::Resize: UpdateDrawableSize(); break;
    }
  }
}

void Platform::Draw(World& world) {
  if (!renderer_) {
    if (screenshotFile_) {
      Log::Error("screenshot " + screenshotFile_->string() + " not written: nothing is drawn headless");
      screenshotFile_.reset();
      screenshotFailed_ = true;
    }
    return;
  }
  if (options_.skipUnchangedFrames) {
    std::uint64_t signature = renderer_->Signature(world, drawableWidth_, drawableHeight_);
    bool mustDraw = !drawnOnce_ || eventsSeen_ || screenshotFile_.has_value();
    if (!mustDraw && signature == lastSignature_) {
      ++framesSkipped_;
      return;
    }
    lastSignature_ = signature;
  }
  drawnOnce_ = true;
  renderer_->DrawFrame(world, drawableWidth_, drawableHeight_);
  if (screenshotFile_) WriteScreenshot();
  ++framesDrawn_;
}

bool Platform::offscreen() const { return false; }

int Platform::refreshRate() const { return 60; }

}  // namespace plumora
