#pragma once
// The GL ES 2 renderer: draws a world's cameras (sprites back to front) and
// then its canvases (hierarchy order, canvas groups' alpha, rect masks as
// scissor rectangles) into the current context's default framebuffer, and
// serves the RenderDevice requests (one-off camera renders, read-backs).
// With a kept frame (SetKeptFrame), a frame is recorded first and only the
// pixels whose drawing changed since the last one are painted (FrameDamage).
//
// Ownership and lifetime: made by the platform after its GL context is
// current, destroyed before the context goes. While initialised it is the
// current RenderDevice. Textures it attaches to sprites and textures are
// released through its queue; those that outlive it are simply forgotten.
//
// \threadsafety main thread only, with its context current.

#include <memory>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/GlPrograms.h"
#include "engine/render/GlTexture.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextCache.h"

namespace plumora {

class Canvas;
class RectTransform;
class UiImage;
class RawImage;
class Text;

class GlRenderer final : public RenderDevice {
 public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // \returns false (and logs why) when the shaders cannot be built.
  bool Init();
  void Shutdown();

  // The whole frame into the default framebuffer of the given size:
  // render-texture cameras, window cameras by depth, then the UI.
  void DrawFrame(World& world, int drawableWidth, int drawableHeight);

  // Milliseconds of picture uploads one DrawFrame may spend; 0 (the default)
  // uploads every picture in the frame that first draws it. With a budget, a
  // sprite or image whose picture did not fit waits (undrawn) for a later
  // frame, so that a stage appearing all at once cannot stall one frame.
  // Camera renders and captures always upload everything they draw.
  void SetUploadBudget(double ms) { uploadBudgetMs_ = ms; }
  // Milliseconds the frame about to be drawn has spent already (its updates,
  // its routines, the wait for the last frame): the uploads of a frame that
  // is late take what is left of kFrameAimMs, down to one picture, so that
  // building, uploading and drawing together stay under it.
  void SetFrameSpent(double ms) { frameSpentMs_ = ms; }
  static constexpr double kFrameAimMs = 30;
  bool UploadsBehind() const override { return uploadsBehind_ > 0; }
  bool SpreadsUploads() const override { return uploadBudgetMs_ > 0; }
  // How a frame reaches the window. None: every frame is painted whole.
  // Window: the window keeps its pixels from one present to the next (a
  // single-buffered or preserved surface), so only what changed since the
  // last frame is painted, straight into it. Picture: the renderer keeps the
  // frame in a picture of the window's size, paints what changed into it and
  // copies it to the window; a frame that changes most of the window is
  // painted straight in instead. What a frame looks like is the same in all three.
  enum class KeptFrame { None, Window, Picture };
  void SetKeptFrame(KeptFrame kept);
  KeptFrame keptFrame() const { return keptFrame_; }
  // A digest of everything DrawFrame would read (cameras, sprites, the
  // interface trees, the drawable size): two frames with the same signature
  // look the same, so a frame whose signature did not change need not be drawn.
  // Walks what DrawFrame walks, without GL and without allocating once warm.
  std::uint64_t Signature(World& world, int drawableWidth, int drawableHeight);
  // The default framebuffer as RGBA8, top row first.
  Image ReadScreen(int drawableWidth, int drawableHeight);

  void RenderCamera(Camera& camera) override;
  bool ReadPixels(const Texture& renderTarget, Image& out) override;

  struct Stats {
    int drawCalls = 0;
    int sprites = 0;
    int graphics = 0;
    PixelBox painted;  // the window's pixels painted again (GL's rows, y up)
  };
  const Stats& lastFrame() const { return stats_; }
  // Records the GL work of the frames drawn while set (null stops); benchmarks only.
  void Record(FrameRecording* recording) { batch_.Record(recording); }
  const std::shared_ptr<GlReleaseQueue>& releaseQueue() const { return queue_; }

 private:
  void DrawCamera(Camera& camera, const std::vector<SpriteRenderer*>& sprites);
  void DrawSprite(const SpriteRenderer& renderer);
  void DrawUi(World& world);
  void DrawUiNode(Object& object, float alpha, Rect clip);
  void DrawImage(const UiImage& image, Rect rect, float alpha);
  void DrawRawImage(const RawImage& image, Rect rect, float alpha);
  void DrawText(const Text& text, Rect rect, float alpha);
  void SetScissor(Rect canvasClip);
  void SignUiNode(const Object& object, struct SignatureHash& hash);
  // The texture of the picture, uploaded now when the frame's budget allows.
  GlTexture* PictureTexture(const Sprite& sprite);
  // Picks the frame's occluder: the largest interface image that hides what
  // is behind it (full alpha, no tint that lets through, an opaque picture
  // already uploaded or a plain square-cornered rectangle).
  void FindOccluder(World& world);
  void FindOccluderIn(const Object& object, float alpha, Rect clip, float& bestArea);
  bool Occludes(const UiImage& image, float alpha) const;
  // Whether `shown` (canvas units) lies under the occluder, which is still to be drawn.
  bool Hidden(Rect shown) const;
  // The part of a window camera's viewport the occluder leaves showing, as a
  // GL rectangle (x, y up, width, height); the whole viewport when it leaves
  // no single rectangle.
  Rect UnhiddenPart(Rect cameraPx) const;
  // Ends a kept window frame: paints what changed (KeptFrame).
  void PaintKept(int width, int height);
  // One draw of each program at start-up, so that drivers that compile a
  // program at its first draw (Mesa's software rasteriser does) do it before
  // the first frame rather than in it.
  void WarmPrograms();

  std::shared_ptr<GlReleaseQueue> queue_;
  GlPrograms programs_;
  SpriteBatch batch_;
  std::unique_ptr<TextCache> text_;
  std::shared_ptr<GlTexture> shapes_;  // white disc: plain and rounded rectangles
  bool ready_ = false;
  double uploadBudgetMs_ = 0;
  bool spreading_ = false;   // inside DrawFrame, with a budget
  double uploadMs_ = 0;      // spent on uploads in this frame
  double frameSpentMs_ = 0;  // by the frame before DrawFrame (SetFrameSpent)
  double frameUploadMs_ = 0; // this frame's budget: the budget, or less when late
  int uploadsBehind_ = 0;    // pictures the last frame left for later
  // What is drawn before the occluder and lies under it is not drawn at all
  // (a software rasteriser pays for every layer it blends): the stage behind
  // the opaque download screen, the menu behind a closed cover. Its pictures
  // are still uploaded, within the budget, so the stage is ready when the
  // screen opens.
  const UiImage* occluder_ = nullptr;
  Rect occluderRect_;           // canvas units
  bool occluderAhead_ = false;  // in DrawFrame, before the occluder is drawn
  int drawableWidth_ = 0, drawableHeight_ = 0;
  Rect viewportPx_;  // canvas rectangle in GL pixels (y up)
  float canvasScale_ = 1;
  Stats stats_;
  KeptFrame keptFrame_ = KeptFrame::None;
  FrameDamage damage_;
  std::shared_ptr<GlTexture> keptPicture_;  // KeptFrame::Picture
  bool keptFresh_ = false;                  // it holds the last frame
  int keptWidth_ = 0, keptHeight_ = 0;
  // Kept between frames so that collecting them allocates nothing once warm.
  std::vector<Camera*> cameraScratch_;
  std::vector<Canvas*> canvasScratch_;
  std::vector<SpriteRenderer*> spriteScratch_;
};

}  // namespace plumora
