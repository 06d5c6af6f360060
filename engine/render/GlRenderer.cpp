/*
 * Turns a world into GL quads: DrawFrame sorts the cameras, picks one opaque interface image as
 * occluder, draws the cameras' sprites, then walks the canvases, sending its quads through batch_.
 * FindOccluder must run first because the cameras and the interface below the occluder skip what
 * it hides, until DrawUiNode reaches it and clears occluderAhead_. With a kept frame, the batch's
 * window draws are recorded into damage_ and PaintKept replays just the changed box.
 * PictureTexture stands between the draws and sprite uploads and may return null when the frame's
 * upload time is spent. Signature walks the same trees without drawing, so a field newly read by
 * the drawing code belongs there too.
 */
#include "engine/render/GlRenderer.h"

#include <chrono>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace plumora {
namespace {

// v runs from 1 at the quad's bottom edge to 0 at its top, because uploaded images keep their top
// row first while y points up here.
constexpr QuadUv kTopFirstUv{0, 1, 1, 0};
// Every corner samples the middle of the disc, which is solid white, so the quad shows the plain
// tint.
constexpr QuadUv kShapeCentre{0.5f, 0.5f, 0.5f, 0.5f};

// The clamp comes before the cast, since a float outside the byte's range has no defined
// conversion. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
void ToBytes(Color c, std::uint8_t out[4]) {
  const float v[4] = {c.r, c.g, c.b, c.a};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(std::clamp(v[i], 0.f, 1.f) * 255.f + 0.5f);
}

// Picks the program and per-vertex tones of a material; folds a sprite
// material's "_Color" into the tint.
ProgramKind Resolve(const Material* material, Color& tint, Tones& tones) {
  // Without a material the tint passes through unchanged and the tones stay as the caller set
  // them, so callers hand in zeroed ones.
  if (!material) return ProgramKind::Sprite;
  if (material->shader() == Material::kFourToneShader) {
    ToBytes(material->tone(Tone::Dark), tones.dark);
    ToBytes(material->tone(Tone::Shade), tones.shade);
    ToBytes(material->tone(Tone::Base), tones.base);
    ToBytes(material->tone(Tone::Light), tones.light);
    return ProgramKind::FourTone;
  }
  if (material->hasTint()) {
    Color m = material->tint();
    tint = {tint.r * m.r, tint.g * m.g, tint.b * m.b, tint.a * m.a};
  }
  return ProgramKind::Sprite;
}

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// A rectangle of the given aspect (width / height), as large as fits, centred in `r`.
Rect Fit(Rect r, float aspect) {
  if (aspect <= 0 || r.height <= 0) return r;
  // Too wide for the aspect, so the height decides: a 200 x 100 rectangle with aspect 1 gives
  // width 100, moved right by 50. Otherwise the width decides and the slack is split above and
  // below.
  if (r.width / r.height > aspect) {
    float w = r.height * aspect;
    return {r.x + (r.width - w) / 2, r.y, w, r.height};
  }
  float h = r.width / aspect;
  return {r.x, r.y + (r.height - h) / 2, r.width, h};
}

// Draws a white disc as wide as the image. One texture then serves plain rectangles (its centre)
// and rounded corners (its quarters), so both can share a batch.
std::shared_ptr<GlTexture> MakeShapes(const std::shared_ptr<GlReleaseQueue>& queue) {
  constexpr int n = 64;
  Image disc = Image::Make(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = x + 0.5f - n / 2.f, dy = y + 0.5f - n / 2.f;
      // Coverage falls from 1 to 0 across one pixel at the rim: a pixel centre 31.5 from the
      // middle gets 1, one at 32 gets 0.5 and one at 32.5 gets 0.
      float a = std::clamp(n / 2.f - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.f, 1.f);
      std::uint8_t* p = disc.At(x, y);
      // Colour stays white even where alpha is 0, so filtering across the rim changes the alpha
      // alone and leaves no dark fringe.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(a * 255.f + 0.5f);
    }
  return UploadImage(disc, queue);
}

}  // namespace

// FNV-style mixing of the values a frame is drawn from.
struct SignatureHash {
  std::uint64_t value = 1469598103934665603ull;
  void Add(std::uint64_t v) {
    // The running value is mixed into each step, so the order of the calls matters: the same
    // values added in another order give another digest.
    value ^= v + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2);
    value *= 1099511628211ull;
  }
  void Add(const void* p) { Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
  void Add(bool b) { Add(static_cast<std::uint64_t>(b ? 1 : 2)); }
  void Add(int i) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(i))); }
  // Hashes the bit pattern, not the number. 0 and -0 therefore differ, which costs at most a
  // needless redraw.
  void Add(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<std::uint64_t>(bits));
  }
  void Add(Vec3 v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(Rect r) {
    Add(r.x);
    Add(r.y);
    Add(r.width);
    Add(r.height);
  }
  void Add(Color c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
  void Add(std::string_view text) {
    Add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text)));
    Add(static_cast<std::uint64_t>(text.size()));
  }
  void Add(const Sprite* s) {
    // The cast selects the plain pointer overload; without it the call would pick this same
    // function and recurse. The address alone would miss a sprite edited in place, hence the image
    // pointer and revision below.
    Add(static_cast<const void*>(s));
    if (!s) return;
    Add(static_cast<const void*>(s->image.get()));
    Add(s->revision);
  }
  void Add(const Material* m) {
    Add(static_cast<const void*>(m));
    if (m) Add(m->revision());
  }
  void Add(const Texture* t) {
    Add(static_cast<const void*>(t));
    if (!t) return;
    Add(t->width);
    Add(t->height);
    Add(t->revision);
    Add(static_cast<const void*>(t->image.get()));
  }
};

// The queue exists before Init and is shared with the textures, so it can outlive the renderer
// while a picture still refers to it.
GlRenderer::GlRenderer() : queue_(std::make_shared<GlReleaseQueue>()) {}

GlRenderer::~GlRenderer() { Shutdown(); }

// Calling it again once ready does nothing. The renderer becomes the current device last, so
// nobody reaches it through RenderDevice half built.
bool GlRenderer::Init() {
  if (ready_) return true;
  if (!programs_.Create()) return false;
  batch_.Create(&programs_);
  shapes_ = MakeShapes(queue_);
  text_ = std::make_unique<TextCache>(queue_);
  ready_ = true;
  WarmPrograms();
  RenderDevice::SetCurrent(this);
  return true;
}

void GlRenderer::WarmPrograms() {
  // The state every frame draws with (blending, the pictures' texture
  // format), into the window and into a render target, with and without a
  // scissor; transparent quads of a pixel, cleared by the first frame anyway.
  auto target = MakeRenderTarget(4, 4, queue_);
  // Pictures are mipmapped, the interface's shapes and texts are not: both samplers.
  Image four = Image::Make(4, 4);
  auto mipmapped = UploadImage(four, queue_, true);
  // If the render target could not be made, both passes use framebuffer 0 and the copy step
  // further down is skipped.
  for (GLuint framebuffer : {GLuint{0}, target ? target->framebuffer : GLuint{0}}) {
    batch_.SetTarget(framebuffer, 0, 0, 4, 4);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch_.SetTransform(1, 1, 0, 0);
    Tones tones{};
    for (bool scissor : {false, true}) {
      if (scissor)
        batch_.SetScissor(0, 0, 1, 1);
      else
        batch_.NoScissor();
      for (const GlTexture* texture : {shapes_.get(), mipmapped ? mipmapped.get() : shapes_.get()})
        for (ProgramKind kind : {ProgramKind::Sprite, ProgramKind::FourTone})
          batch_.Quad(kind, *texture, Rect{0, 0, 0.1f, 0.1f}, kTopFirstUv, Color{1, 1, 1, 0}, &tones);
      // Flushed inside the loop, so these quads are drawn before the next pass changes the scissor
      // state.
      batch_.Flush();
    }
    // The copy of a kept frame to the window: blending off.
    if (target && framebuffer == 0) {
      glDisable(GL_BLEND);
      batch_.Quad(ProgramKind::Sprite, *target, Rect{0, 0, 0.1f, 0.1f}, QuadUv{0, 0, 1, 1}, Color{1, 1, 1, 0});
      batch_.Flush();
      glEnable(GL_BLEND);
    }
  }
  batch_.NoScissor();
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Waits for the GL work to end here, so that its cost falls in start-up instead of the first
  // frame.
  glFinish();
  batch_.ResetCounters();
}

// Outside DrawFrame, or without a budget, spreading_ is false and the picture is fetched at once.
// Callers must expect null and then leave the picture undrawn.
GlTexture* GlRenderer::PictureTexture(const Sprite& sprite) {
  if (!spreading_) return TextureOf(sprite, queue_);
  auto* have = static_cast<GlTexture*>(sprite.gpuTexture.get());
  // A texture counts as current when it was made from this revision of the sprite and belongs to
  // this renderer's queue. Returning it takes nothing from the budget.
  if (have && sprite.gpuRevision == sprite.revision && have->queue == queue_) return have;
  if (uploadMs_ >= frameUploadMs_) {
    // Counted per request, so UploadsBehind() can tell that another frame is needed to show what
    // was left out.
    ++uploadsBehind_;
    return nullptr;
  }
  auto t0 = std::chrono::steady_clock::now();
  GlTexture* made = TextureOf(sprite, queue_);
  uploadMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return made;
}

void GlRenderer::Shutdown() {
  // Done before the ready_ test, so a device that is going away is never left as the current one.
  // The destructor can call this after an explicit Shutdown, because the second call stops at that
  // test.
  if (RenderDevice::Current() == this) RenderDevice::SetCurrent(nullptr);
  if (!ready_) return;
  // The renderer's own textures go first, so that the Flush below can still delete their GL names
  // while the context is current.
  text_.reset();
  shapes_.reset();
  queue_->Flush();
  batch_.Destroy();
  programs_.Destroy();
  // Pictures still holding our textures outlive the context; their names die with it.
  queue_->Abandon();
  ready_ = false;
}

void GlRenderer::DrawFrame(World& world, int drawableWidth, int drawableHeight) {
  if (!ready_) return;
  stats_ = {};
  spreading_ = uploadBudgetMs_ > 0;
  uploadMs_ = 0;
  // What is left of the aim, capped by the budget. With a budget of 8 ms, a frame that has spent
  // 25 ms gets 30 - 25 = 5 ms, and one that has spent 10 ms gets 8, not 20.
  frameUploadMs_ = std::clamp(kFrameAimMs - frameSpentMs_, 0.0, uploadBudgetMs_);
  // Used up here: a value from SetFrameSpent holds for one frame, and a caller that doesn't set it
  // again counts as having spent nothing.
  frameSpentMs_ = 0;
  uploadsBehind_ = 0;
  batch_.ResetCounters();
  queue_->Flush();
  // Must come before the viewport queries below, which depend on the drawable size.
  Screen::Set(drawableWidth, drawableHeight);
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
  Rect vp = Screen::viewport();
  canvasScale_ = Screen::canvasViewport().Scale();
  // GL counts rows from the bottom.
  float x0 = std::round(vp.x), x1 = std::round(vp.x + vp.width);
  // Edges are rounded, not sizes, so the rectangle lies on whole pixels. With a drawable 1000 high
  // and a viewport at y 100, height 700, the GL rows run from 200 to 900.
  float y0 = std::round(drawableHeight - vp.y - vp.height), y1 = std::round(drawableHeight - vp.y);
  viewportPx_ = {x0, y0, x1 - x0, y1 - y0};

  batch_.SetTarget(0, 0, 0, drawableWidth, drawableHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const bool keep = keptFrame_ != KeptFrame::None;
  if (keep) {
    // The list is emptied before the batch starts recording into it; PaintKept ends the recording
    // and compares it with the last frame's.
    damage_.Current().clear();
    batch_.BeginWindowFrame(drawableWidth, drawableHeight, &damage_.Current());
  }
  // Clears the whole drawable, so what lies outside the viewport shows as black bars.
  batch_.Clear(Color{0, 0, 0, 1});
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5 +
  // 1 * 0.5 = 1. With GL_SRC_ALPHA for alpha as well it would drop to 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  // Texture cameras first (in hierarchy order), then window cameras in ascending depth.
  world.CollectTracked(cameraScratch_, [](const Camera& a, const Camera& b) {
    // Cameras with a texture sort first, so a window camera or image that shows the texture finds
    // it already drawn in this frame.
    if (!a.targetTexture != !b.targetTexture) return a.targetTexture != nullptr;
    return !a.targetTexture && a.depth < b.depth;
  });
  std::erase_if(cameraScratch_, [](const Camera* c) { return !c->enabled; });
  // Comes before any camera draws, though the occluder itself is drawn much later, because the
  // cameras use it to leave out what it will cover.
  FindOccluder(world);
  if (!cameraScratch_.empty()) {
    // Collected once and shared by the cameras; each one does its own culling.
    CollectSprites(world, spriteScratch_);
    for (Camera* c : cameraScratch_) DrawCamera(*c, spriteScratch_);
  }
  DrawUi(world);
  if (keep)
    PaintKept(drawableWidth, drawableHeight);
  else
    stats_.painted = {0, 0, drawableWidth, drawableHeight};
  text_->EndFrame();
  stats_.drawCalls = batch_.drawCalls();
  // Back to the state outside a frame: a later RenderCamera uploads what it draws and hides
  // nothing. Clearing occluder_ also keeps no pointer to an image that may be destroyed before the
  // next frame.
  spreading_ = false;
  occluder_ = nullptr;
  occluderAhead_ = false;
}

void GlRenderer::PaintKept(int width, int height) {
  batch_.EndWindowFrame();
  const PixelBox whole{0, 0, width, height};
  // Pixels kept at another size are of no use, so the comparison list and the picture both start
  // again.
  if (width != keptWidth_ || height != keptHeight_) {
    damage_.Forget();
    keptPicture_.reset();
    keptFresh_ = false;
    keptWidth_ = width;
    keptHeight_ = height;
  }
  PixelBox box = damage_.Changed(whole);
  if (keptFrame_ == KeptFrame::Window) {
    batch_.Replay(0, box);
  } else {
    // The window's pixels are gone after each present, so it always gets the
    // whole picture: a frame that changes most of it is painted straight in.
    const bool most = box.Area() * 5 >= whole.Area() * 3;  // 60 % or more
    // The picture is made the first time a small change needs it, so a window that mostly changes
    // as a whole need not hold one.
    if (!most && !keptPicture_) keptPicture_ = MakeRenderTarget(width, height, queue_);
    // A picture that could not be made takes the direct path as well, so the frame still reaches
    // the window.
    if (most || !keptPicture_) {
      box = whole;
      batch_.Replay(0, box);
      // The picture missed this frame. The flag makes the next small change repaint it whole,
      // because the box covers just the difference from this frame.
      keptFresh_ = false;
    } else {
      if (!keptFresh_) box = whole;
      batch_.Replay(keptPicture_->framebuffer, box);
      keptFresh_ = true;
      batch_.SetTarget(0, 0, 0, width, height);
      // Maps window pixels to clip space: 0 goes to -1 and the full width to 2 - 1 = 1.
      batch_.SetTransform(2.f / static_cast<float>(width), 2.f / static_cast<float>(height), -1, -1);
      // The copy has to replace the window's pixels; with blending on, the picture's own alpha
      // would mix them with what was there.
      glDisable(GL_BLEND);
      batch_.Quad(ProgramKind::Sprite, *keptPicture_,
                  Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}, QuadUv{0, 0, 1, 1},
                  Color{1, 1, 1, 1});
      batch_.Flush();
      glEnable(GL_BLEND);
    }
  }
  // Only after painting does this frame become the one the next is compared with.
  damage_.Commit();
  stats_.painted = box;
}

// Setting the mode already in use keeps the history. A change drops it, since pixels painted under
// one mode can't be relied on under another.
void GlRenderer::SetKeptFrame(KeptFrame kept) {
  if (kept == keptFrame_) return;
  keptFrame_ = kept;
  damage_.Forget();
  keptPicture_.reset();
  keptFresh_ = false;
}

// Answers yes only when every pixel of the rectangle is sure to be covered; a wrong yes would
// leave holes, while a wrong no just costs some drawing.
bool GlRenderer::Occludes(const UiImage& img, float alpha) const {
  if (!img.enabled || img.destroyPending() || alpha < 1 || img.EffectiveColor().a < 1) return false;
  if (const Material* m = img.material.get()) {
    if (m->shader() == Material::kFourToneShader) return false;
    if (m->hasTint() && m->tint().a < 1) return false;
  }
  if (const Sprite* s = img.sprite.get()) {
    // Only a picture already up: one that waits for the budget is not drawn this frame.
    auto* t = static_cast<const GlTexture*>(s->gpuTexture.get());
    // The texture must be opaque, match the sprite's revision and belong to this renderer.
    // preserveAspect rules the image out because the fitted picture may leave bars beside it.
    return t && t->opaque && s->gpuRevision == s->revision && t->queue == queue_ && !img.preserveAspect;
  }
  // Without a sprite it is a filled rectangle, and rounded corners would let the things behind
  // show through.
  return img.cornerRadius <= 0;
}

void GlRenderer::FindOccluder(World& world) {
  occluder_ = nullptr;
  occluderAhead_ = false;
  Canvas::CollectTopLevel(world, canvasScratch_);
  const Vec2 canvas = RectTransform::CanvasSize();
  // Smaller images hide too little to be worth the bookkeeping.
  float bestArea = canvas.x * canvas.y / 8;
  Rect full{0, 0, canvas.x, canvas.y};
  // bestArea is passed by reference through all canvases, so the largest image of the whole frame
  // wins. A 1920 x 1080 canvas starts it at 259200 square units.
  for (Canvas* c : canvasScratch_) FindOccluderIn(c->object(), 1, full, bestArea);
  occluderAhead_ = occluder_ != nullptr;
}

// Follows the same alpha, mask and activity rules as DrawUiNode. They must stay in step: an
// occluder chosen here that is not drawn later would leave a hole.
void GlRenderer::FindOccluderIn(const Object& o, float alpha, Rect clip, float& bestArea) {
  if (!o.activeSelf() || o.destroyPending()) return;
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled) alpha *= std::clamp(g->alpha, 0.f, 1.f);
  if (alpha <= 0) return;
  Rect rect = RectOf(o);
  for (const Component* c : o.Components()) {
    auto* img = dynamic_cast<const UiImage*>(c);
    if (!img || !Occludes(*img, alpha)) continue;
    // Only the part inside the enclosing masks hides anything, so that part is what gets measured
    // and stored.
    Rect shown = Intersect(rect, clip);
    // The strict comparison keeps the earlier image when two are equally large.
    if (shown.width * shown.height > bestArea) {
      bestArea = shown.width * shown.height;
      occluder_ = img;
      occluderRect_ = shown;
    }
  }
  Rect inner = clip;
  if (auto* mask = o.GetComponent<RectMask>(); mask && mask->enabled) {
    inner = Intersect(clip, rect);
    if (inner.width <= 0 || inner.height <= 0) return;
  }
  for (const Object* child : o.Children()) FindOccluderIn(*child, alpha, inner, bestArea);
}

bool GlRenderer::Hidden(Rect shown) const {
  // Once the occluder is drawn, what follows lies on top of it and must be drawn.
  if (!occluderAhead_) return false;
  const Rect& r = occluderRect_;
  // Needs full containment. An item that sticks out even slightly is drawn whole.
  return shown.x >= r.x && shown.y >= r.y && shown.x + shown.width <= r.x + r.width &&
         shown.y + shown.height <= r.y + r.height;
}

// Cuts the covered strip off a camera's rectangle when the occluder spans it fully in one
// direction and reaches an edge. For a camera 1000 x 500 at the origin and an occluder over its
// full width in rows 0 to 300, the result is {0, 300, 1000, 200}.
Rect GlRenderer::UnhiddenPart(Rect c) const {
  if (!occluderAhead_) return c;
  // The occluder in whole GL pixels it covers entirely.
  float s = canvasScale_;
  const Rect& r = occluderRect_;
  // Rounded inwards, so a pixel the occluder covers only in part still gets the camera's picture
  // behind it.
  float ox0 = std::ceil(viewportPx_.x + r.x * s), ox1 = std::floor(viewportPx_.x + (r.x + r.width) * s);
  float oy0 = std::ceil(viewportPx_.y + r.y * s), oy1 = std::floor(viewportPx_.y + (r.y + r.height) * s);
  float cx0 = c.x, cx1 = c.x + c.width, cy0 = c.y, cy1 = c.y + c.height;
  float vx0 = cx0, vx1 = cx1, vy0 = cy0, vy1 = cy1;
  if (ox0 <= cx0 && ox1 >= cx1) {
    // Covered in both directions: the height becomes 0, and DrawCamera then neither clears nor
    // draws sprites. An occluder that ends inside the camera's rectangle without spanning it
    // matches no case and leaves it whole.
    if (oy0 <= cy0 && oy1 >= cy1)
      vy1 = vy0;
    else if (oy0 <= cy0 && oy1 > cy0)
      vy0 = oy1;
    else if (oy1 >= cy1 && oy0 < cy1)
      vy1 = oy0;
  } else if (oy0 <= cy0 && oy1 >= cy1) {
    if (ox0 <= cx0 && ox1 > cx0)
      vx0 = ox1;
    else if (ox1 >= cx1 && ox0 < cx1)
      vx1 = ox0;
  }
  return {vx0, vy0, vx1 - vx0, vy1 - vy0};
}

std::uint64_t GlRenderer::Signature(World& world, int drawableWidth, int drawableHeight) {
  SignatureHash h;
  h.Add(drawableWidth);
  h.Add(drawableHeight);
  world.CollectTracked(cameraScratch_);
  bool anyCamera = false;
  for (const Camera* c : cameraScratch_) {
    h.Add(static_cast<const void*>(c));
    h.Add(c->enabled);
    // A disabled camera adds its address and flag alone, so other changes to it don't ask for a
    // new frame.
    if (!c->enabled) continue;
    anyCamera = true;
    h.Add(c->targetTexture.get());
    h.Add(c->depth);
    h.Add(c->orthographicSize);
    h.Add(c->backgroundColor);
    h.Add(c->clearBackground);
    h.Add(c->object().Position());
  }
  // Sprites reach the screen through cameras only, so with none enabled their changes are left
  // out.
  if (anyCamera) {
    CollectSprites(world, spriteScratch_);
    for (const SpriteRenderer* r : spriteScratch_) {
      h.Add(static_cast<const void*>(r));
      h.Add(r->sprite.get());
      h.Add(r->material.get());
      h.Add(r->color);
      h.Add(r->WorldRect());
    }
  }
  Canvas::CollectTopLevel(world, canvasScratch_);
  for (const Canvas* c : canvasScratch_) {
    h.Add(c->sortOrder);
    SignUiNode(c->object(), h);
  }
  return h.value;
}

void GlRenderer::SignUiNode(const Object& o, SignatureHash& h) {
  if (o.destroyPending()) return;  // not drawn now, nor once it is gone
  h.Add(static_cast<const void*>(&o));
  h.Add(o.activeSelf());
  // Children of an inactive object are not drawn, so their changes don't count.
  if (!o.activeSelf()) return;
  h.Add(RectOf(o));
  // A RectMask needs no branch of its own: its enabled flag and the object's rectangle, both
  // hashed for every object, decide how it clips.
  for (const Component* c : o.Components()) {
    h.Add(static_cast<const void*>(c));
    h.Add(c->enabled);
    if (auto* img = dynamic_cast<const UiImage*>(c)) {
      h.Add(img->EffectiveColor());
      h.Add(img->sprite.get());
      h.Add(img->material.get());
      h.Add(img->preserveAspect);
      h.Add(img->cornerRadius);
    } else if (auto* raw = dynamic_cast<const RawImage*>(c)) {
      h.Add(raw->EffectiveColor());
      h.Add(raw->texture.get());
      h.Add(raw->uvRect);
      h.Add(raw->preserveAspect);
    } else if (auto* text = dynamic_cast<const Text*>(c)) {
      h.Add(text->EffectiveColor());
      h.Add(std::string_view(text->text));
      h.Add(text->fontSize);
      h.Add(static_cast<int>(text->alignment));
      h.Add(text->wrap);
      h.Add(text->bold);
    } else if (auto* group = dynamic_cast<const CanvasGroup*>(c)) {
      h.Add(group->alpha);
    }
  }
  for (const Object* child : o.Children()) SignUiNode(*child, h);
}

void GlRenderer::RenderCamera(Camera& camera) {
  // Also runs outside DrawFrame, so it flushes the release queue and sets the blend state itself.
  if (!ready_) return;
  queue_->Flush();
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (!camera.targetTexture) {
    // Window cameras need the frame's viewport; outside a frame use the current screen.
    if (drawableWidth_ == 0) {
      drawableWidth_ = Screen::width();
      drawableHeight_ = Screen::height();
      Rect vp = Screen::viewport();
      viewportPx_ = {std::round(vp.x), std::round(drawableHeight_ - vp.y - vp.height), std::round(vp.width),
                     std::round(vp.height)};
    }
  }
  // Painted straight into the window, outside the frames it keeps track of.
  if (!camera.targetTexture) damage_.Forget();
  DrawCamera(camera, CollectSprites(camera.world()));
  // A picture rendered outside the window's frame goes to the rasteriser
  // now: a read-back in a later frame then finds it drawn.
  if (camera.targetTexture) glFlush();
}

void GlRenderer::DrawCamera(Camera& camera, const std::vector<SpriteRenderer*>& sprites) {
  float w, h;
  Rect shownPx{0, 0, 1, 1};  // the part of the viewport drawn, as fractions of it
  if (camera.targetTexture) {
    GlTexture* target = TextureOf(*camera.targetTexture, queue_);
    // Without a framebuffer to draw into, the camera is skipped and the texture stays unmarked.
    if (!target || !target->framebuffer) return;
    batch_.SetTarget(target->framebuffer, 0, 0, target->width, target->height);
    // ReadPixels refuses a target until this is set. The serial changes with each render because
    // the texture object stays the same while its pixels don't.
    target->drawnInto = true;
    target->serial = NextTextureSerial();
    w = static_cast<float>(target->width);
    h = static_cast<float>(target->height);
  } else {
    // The camera's part of the canvas rectangle; GL counts rows from the bottom.
    Rect part = camera.WindowRect();
    auto x = static_cast<GLint>(part.x), y = static_cast<GLint>(drawableHeight_ - part.y - part.height);
    auto vw = static_cast<GLsizei>(part.width), vh = static_cast<GLsizei>(part.height);
    batch_.SetTarget(0, x, y, vw, vh);
    Rect whole{static_cast<float>(x), static_cast<float>(y), static_cast<float>(vw), static_cast<float>(vh)};
    shownPx = UnhiddenPart(whole);
    // The scissor is needed for the clear as well: glClear ignores the viewport, so without it the
    // background colour would spill over the rest of the window.
    batch_.SetScissor(static_cast<int>(shownPx.x), static_cast<int>(shownPx.y), static_cast<int>(shownPx.width),
                      static_cast<int>(shownPx.height));
    w = part.width;
    h = part.height;
    // Turns the visible part into fractions of the viewport, ready to be applied to world units:
    // rows 300 to 500 of 500 become y 0.6, height 0.4. The floor of 1 avoids dividing by zero for
    // an empty viewport.
    shownPx = {(shownPx.x - whole.x) / std::max(1.f, whole.width), (shownPx.y - whole.y) / std::max(1.f, whole.height),
               shownPx.width / std::max(1.f, whole.width), shownPx.height / std::max(1.f, whole.height)};
  }
  if (camera.clearBackground && shownPx.width > 0 && shownPx.height > 0) {
    batch_.Clear(camera.backgroundColor);
  }
  // A size of zero or less falls back to a half-height of 1, which keeps the transform below free
  // of a division by zero.
  float halfH = camera.orthographicSize > 0 ? camera.HalfHeight() : 1;
  float halfW = h > 0 ? halfH * w / h : halfH;
  Vec3 p = camera.object().Position();
  // Centres the view on the camera: with halfW 8 and the camera at x 4, a point at x 12 lands at
  // 12/8 - 4/8 = 1, the right edge.
  batch_.SetTransform(1 / halfW, 1 / halfH, -p.x / halfW, -p.y / halfH);
  Rect view{p.x - halfW, p.y - halfH, 2 * halfW, 2 * halfH};
  // The part of the view the occluder leaves showing.
  Rect shown{view.x + shownPx.x * view.width, view.y + shownPx.y * view.height, shownPx.width * view.width,
             shownPx.height * view.height};
  for (SpriteRenderer* r : sprites) {
    Rect area = r->WorldRect();
    // Outside the view the sprite is passed over without asking for its picture, so it takes
    // nothing from the upload budget.
    if (area.x > view.x + view.width || area.y > view.y + view.height || area.x + area.width < view.x ||
        area.y + area.height < view.y)
      continue;
    if (shown.width <= 0 || shown.height <= 0 || area.x >= shown.x + shown.width ||
        area.y >= shown.y + shown.height || area.x + area.width <= shown.x || area.y + area.height <= shown.y) {
      // Under the occluder: only its picture goes up, ready for when it shows.
      if (const Sprite* s = r->sprite.get()) PictureTexture(*s);
      continue;
    }
    DrawSprite(*r);
  }
  batch_.NoScissor();
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawSprite(const SpriteRenderer& r) {
  const Sprite* s = r.sprite.get();
  GlTexture* t = s ? PictureTexture(*s) : nullptr;
  // No sprite, a failed upload or a picture still waiting for its turn: nothing is drawn and the
  // sprite is not counted.
  if (!t) return;
  // A copy, because Resolve multiplies the material's tint into it.
  Color tint = r.color;
  Tones tones{};
  ProgramKind kind = Resolve(r.material.get(), tint, tones);
  batch_.Quad(kind, *t, r.WorldRect(), kTopFirstUv, tint, &tones);
  ++stats_.sprites;
}

void GlRenderer::DrawUi(World& world) {
  std::vector<Canvas*>& canvases = canvasScratch_;
  Canvas::CollectTopLevel(world, canvases);
  if (canvases.empty()) return;
  batch_.SetTarget(0, static_cast<int>(viewportPx_.x), static_cast<int>(viewportPx_.y),
                   static_cast<int>(viewportPx_.width), static_cast<int>(viewportPx_.height));
  const Vec2 canvas = RectTransform::CanvasSize();
  // Canvas units start at the bottom left with y up: 0 maps to -1 and the canvas size to 1.
  batch_.SetTransform(2 / canvas.x, 2 / canvas.y, -1, -1);
  Rect full{0, 0, canvas.x, canvas.y};
  SetScissor(full);
  for (Canvas* c : canvases) DrawUiNode(c->object(), 1, full);
  batch_.NoScissor();
}

// Converts a clip in canvas units to GL pixels, rounding outwards so that no partly covered pixel
// is cut off. At scale 1.5 with the viewport at 0, a span of 1 to 5 is 1.5 to 7.5 and becomes 1 to
// 8.
void GlRenderer::SetScissor(Rect clip) {
  float s = canvasScale_;
  float x0 = std::floor(viewportPx_.x + clip.x * s), y0 = std::floor(viewportPx_.y + clip.y * s);
  float x1 = std::ceil(viewportPx_.x + (clip.x + clip.width) * s);
  float y1 = std::ceil(viewportPx_.y + (clip.y + clip.height) * s);
  batch_.SetScissor(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::max(0.f, x1 - x0)),
                    static_cast<int>(std::max(0.f, y1 - y0)));
}

// Draws an object's own components, then its children over them. Alpha and clip go down by value,
// so siblings don't affect each other; only the GL scissor is shared and has to be put back.
void GlRenderer::DrawUiNode(Object& o, float alpha, Rect clip) {
  if (!o.activeSelf() || o.destroyPending()) return;
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled) alpha *= std::clamp(g->alpha, 0.f, 1.f);
  if (alpha <= 0) return;
  Rect rect = RectOf(o);
  for (Component* c : o.Components()) {
    if (!c->enabled || c->destroyPending()) continue;
    if (auto* img = dynamic_cast<UiImage*>(c)) {
      // From this image on nothing counts as hidden, since later items lie above it. The flag
      // stays up during the image's own draw, which doesn't consult it.
      if (img == occluder_) {
        DrawImage(*img, rect, alpha);
        occluderAhead_ = false;
      } else if (Hidden(Intersect(rect, clip))) {
        // Not drawn, but its picture is requested so that it is ready when the occluder goes away.
        if (const Sprite* s = img->sprite.get()) PictureTexture(*s);
      } else {
        DrawImage(*img, rect, alpha);
      }
    } else if (auto* raw = dynamic_cast<RawImage*>(c)) {
      if (!Hidden(Intersect(rect, clip))) DrawRawImage(*raw, rect, alpha);
    } else if (auto* text = dynamic_cast<Text*>(c)) {
      // Drawn without the Hidden test: the text's size comes from its texture, so it can reach
      // beyond the rectangle that test would look at.
      DrawText(*text, rect, alpha);
    }
  }
  Rect inner = clip;
  if (auto* mask = o.GetComponent<RectMask>(); mask && mask->enabled) {
    inner = Intersect(clip, rect);
    // Nothing of the children can show. The scissor has not been changed yet, so returning here
    // leaves nothing to restore.
    if (inner.width <= 0 || inner.height <= 0) return;
    // Quads already queued belong to the old clip and must be drawn before the scissor moves.
    batch_.Flush();
    SetScissor(inner);
  }
  for (Object* child : o.Children()) DrawUiNode(*child, alpha, inner);
  // When the mask did not narrow the clip, the scissor is still right and the batch need not be
  // broken.
  if (!(inner == clip)) {
    batch_.Flush();
    SetScissor(clip);
  }
}

void GlRenderer::DrawImage(const UiImage& img, Rect rect, float alpha) {
  Color tint = img.EffectiveColor();
  tint.a *= alpha;
  if (tint.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
  ++stats_.graphics;
  if (const Sprite* s = img.sprite.get()) {
    GlTexture* t = PictureTexture(*s);
    // Counted in the statistics already, though a picture that is not ready leaves nothing on the
    // screen.
    if (!t) return;
    Rect area = img.preserveAspect && s->Height() > 0
                    ? Fit(rect, static_cast<float>(s->Width()) / static_cast<float>(s->Height()))
                    : rect;
    Tones tones{};
    ProgramKind kind = Resolve(img.material.get(), tint, tones);
    batch_.Quad(kind, *t, area, kTopFirstUv, tint, &tones);
    return;
  }
  Tones tones{};
  ProgramKind kind = Resolve(img.material.get(), tint, tones);
  if (kind == ProgramKind::FourTone) {
    // A plain rectangle has no tone picture: it shows the light tone (white).
    kind = ProgramKind::Sprite;
    Color l = img.material->tone(Tone::Light);
    tint = {tint.r * l.r, tint.g * l.g, tint.b * l.b, tint.a * img.material->tone(Tone::Base).a};
  }
  // At most half of either side, so opposite corners can't overlap: a radius of 16 on a 100 x 20
  // rectangle becomes 10 and gives a pill shape.
  float r = std::min({img.cornerRadius, rect.width / 2, rect.height / 2});
  if (r <= 0) {
    batch_.Quad(kind, *shapes_, rect, kShapeCentre, tint);
    return;
  }
  // Nine pieces: the disc's quarters in the corners, its middle stretched between.
  const float xs[4] = {rect.x, rect.x + r, rect.x + rect.width - r, rect.x + rect.width};
  const float ys[4] = {rect.y, rect.y + r, rect.y + rect.height - r, rect.y + rect.height};
  // The two middle values are equal, so the centre column and row stretch a single point of the
  // disc. The same table serves v, which works because the disc is symmetrical.
  const float us[4] = {0, 0.5f, 0.5f, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      // The 100 x 20 pill has ys of 0, 10, 10 and 20, so its middle row has no height and is left
      // out.
      if (piece.width <= 0 || piece.height <= 0) continue;
      batch_.Quad(kind, *shapes_, piece, {us[i], us[j], us[i + 1], us[j + 1]}, tint);
    }
}

void GlRenderer::DrawRawImage(const RawImage& raw, Rect rect, float alpha) {
  if (!raw.texture) return;
  // Fetched directly and not through PictureTexture, so raw images are never put off by the upload
  // budget.
  GlTexture* t = TextureOf(*raw.texture, queue_);
  if (!t) return;
  Color tint = raw.EffectiveColor();
  tint.a *= alpha;
  if (tint.a <= 0) return;
  ++stats_.graphics;
  Rect uv = raw.uvRect;
  Rect area = rect;
  // The aspect is that of the part shown: half the width of a 200 x 100 texture is 100 x 100, so
  // it is fitted as a square.
  if (raw.preserveAspect && t->height > 0 && uv.height != 0)
    area = Fit(rect, (t->width * uv.width) / (t->height * uv.height));
  // uvRect counts from the picture's bottom; uploaded images are stored top row first.
  QuadUv q = t->bottomUp ? QuadUv{uv.x, uv.y, uv.x + uv.width, uv.y + uv.height}
                         : QuadUv{uv.x, 1 - uv.y, uv.x + uv.width, 1 - (uv.y + uv.height)};
  // For a top-first image, a uvRect with y 0.25 and height 0.5 gives v 0.75 at the bottom edge and
  // 0.25 at the top.
  batch_.Quad(ProgramKind::Sprite, *t, area, q, tint);
}

void GlRenderer::DrawText(const Text& text, Rect rect, float alpha) {
  if (text.text.empty()) return;
  Color tint = text.EffectiveColor();
  tint.a *= alpha;
  if (tint.a <= 0) return;
  float s = canvasScale_;
  // The text is rendered at its final pixel size, so one texel meets one screen pixel: size 20 at
  // scale 1.5 is rendered at 30.
  int px = static_cast<int>(std::lround(text.fontSize * s));
  // 0 stands for no wrapping, so a very narrow rectangle is held at 1 to keep wrapping on.
  int wrapPx = text.wrap ? std::max(1, static_cast<int>(std::floor(rect.width * s))) : 0;
  int h = 0;  // -1 left, 0 centre, 1 right
  int v = 0;  // -1 bottom, 0 middle, 1 top
  switch (text.alignment) {
    case TextAlign::TopLeft: h = -1, v = 1; break;
    case TextAlign::Top: h = 0, v = 1; break;
    case TextAlign::TopRight: h = 1, v = 1; break;
    case TextAlign::Left: h = -1, v = 0; break;
    case TextAlign::Center: h = 0, v = 0; break;
    case TextAlign::Right: h = 1, v = 0; break;
    case TextAlign::BottomLeft: h = -1, v = -1; break;
    case TextAlign::Bottom: h = 0, v = -1; break;
    case TextAlign::BottomRight: h = 1, v = -1; break;
  }
  const GlTexture* t = text_->Get(text.text, px, text.bold, wrapPx, h);
  if (!t) return;
  ++stats_.graphics;
  // Back from pixels to canvas units, the unit of the rectangle and the batch's transform.
  float w = t->width / s, hgt = t->height / s;
  float x = h < 0 ? rect.x : h > 0 ? rect.x + rect.width - w : rect.x + (rect.width - w) / 2;
  float y = v < 0 ? rect.y : v > 0 ? rect.y + rect.height - hgt : rect.y + (rect.height - hgt) / 2;
  // Whole screen pixels keep the glyphs as sharp as they were rendered.
  x = std::round(x * s) / s;
  // Lands on whole pixels because the viewport's origin is rounded too: at scale 1.5, y 10.5 is
  // 15.75 pixels, rounded to 16.
  y = std::round(y * s) / s;
  batch_.Quad(ProgramKind::Sprite, *t, {x, y, w, hgt}, kTopFirstUv, tint);
}

Image GlRenderer::ReadScreen(int drawableWidth, int drawableHeight) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  Image image = ReadFramebuffer(0, 0, drawableWidth, drawableHeight);
  // A window is opaque whatever alpha the framebuffer kept.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

// Returns false and leaves `out` alone for a texture that is not a render target, was never drawn
// into or belongs to another renderer's queue.
bool GlRenderer::ReadPixels(const Texture& renderTarget, Image& out) {
  if (!ready_ || !renderTarget.renderTarget) return false;
  auto* t = static_cast<GlTexture*>(renderTarget.gpuTexture.get());
  if (!t || !t->framebuffer || !t->drawnInto || t->queue != queue_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  out = ReadFramebuffer(0, 0, t->width, t->height);
  // Puts the window's framebuffer back, so later GL calls don't land in the texture.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

}  // namespace plumora
