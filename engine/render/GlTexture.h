#pragma once
// GL texture objects behind Sprite::gpuTexture and Texture::gpuTexture.
//
// Ownership: the picture's slot owns its GlTexture (shared_ptr). The last
// owner may drop it on any thread (a sprite freed with its bundle), so the
// destructor never calls GL: it hands the names to the renderer's
// GlReleaseQueue, which deletes them on the main thread at the next frame. A
// queue that outlived its context just forgets the names.
//
// \threadsafety GlTexture's destructor: any thread. Everything else: main
// thread, with the renderer's context current.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/io/Image.h"
#include "engine/io/Sprite.h"
#include "engine/ui/Texture.h"

namespace plumora {

class GlReleaseQueue {
 public:
  void Add(GLuint texture, GLuint framebuffer);
  // Deletes what was handed in since the last call. Main thread, context current.
  void Flush();
  // The context is going away: forget the names (the context frees them).
  void Abandon();

 private:
  std::mutex mutex_;
  std::vector<GLuint> textures_, framebuffers_;
  bool abandoned_ = false;
};

// A value no texture's serial has had yet. Main thread.
std::uint64_t NextTextureSerial();

struct GlTexture {
  GLuint texture = 0;
  GLuint framebuffer = 0;  // render targets only
  int width = 0;
  int height = 0;
  // GL keeps rendered pictures bottom row first; uploaded images are top row first.
  bool bottomUp = false;
  bool drawnInto = false;
  bool mipmapped = false;
  // Every pixel of the uploaded image has full alpha: drawn untinted it hides what is behind.
  bool opaque = false;
  std::shared_ptr<GlReleaseQueue> queue;
  // Which pixels it holds: unique to each texture made, and new whenever a
  // render target is drawn into (GL may give a freed name to a new texture,
  // so the name alone cannot tell two pictures apart).
  std::uint64_t serial = NextTextureSerial();

  GlTexture() = default;
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;
  ~GlTexture();
};

// A new texture holding `image` (RGBA8, top row first); linear filtering, clamped edges.
// With `mipmaps` (pictures, which are often drawn much smaller than their
// size: list thumbnails, title pills) it also gets mipmaps and is sampled
// from them when drawn smaller, where GL can make them for its size (powers
// of two, or any size with GL_OES_texture_npot); text is drawn at its size
// and goes without.
std::shared_ptr<GlTexture> UploadImage(const Image& image, const std::shared_ptr<GlReleaseQueue>& queue,
                                       bool mipmaps = false);
// A new render target of the given size with its framebuffer; null when GL refuses it.
std::shared_ptr<GlTexture> MakeRenderTarget(int width, int height, const std::shared_ptr<GlReleaseQueue>& queue);

// The GL texture of a sprite, made or replaced when its revision changed.
GlTexture* TextureOf(const Sprite& sprite, const std::shared_ptr<GlReleaseQueue>& queue);
// The GL texture of a texture: a render target, or its CPU image uploaded.
// Null when there is nothing to show.
GlTexture* TextureOf(const Texture& texture, const std::shared_ptr<GlReleaseQueue>& queue);

// Reads the bound framebuffer's rectangle as RGBA8, top row first.
Image ReadFramebuffer(int x, int y, int width, int height);

}  // namespace plumora
