/*
 * Creates the GL textures that sprites and textures are drawn with and sees to their deletion.
 * TextureOf returns what the picture's slot holds while that still fits, and otherwise fills the
 * slot through UploadImage or MakeRenderTarget. Each texture carries the release queue it was made
 * with; its destructor puts the names there and a later Flush deletes them. The queue also stands
 * for the context: TextureOf remakes a texture whose queue is not the one passed in.
 * ReadFramebuffer goes the other way, from GL to an Image.
 */
#include "engine/render/GlTexture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace plumora {

void GlReleaseQueue::Add(GLuint texture, GLuint framebuffer) {
  std::lock_guard lock(mutex_);
  if (abandoned_) return;
  if (texture) textures_.push_back(texture);
  if (framebuffer) framebuffers_.push_back(framebuffer);
}

void GlReleaseQueue::Flush() {
  std::vector<GLuint> textures, framebuffers;
  {
    // The swap empties the members under the lock, so the GL calls below run without it and a
    // thread dropping a texture does not wait for the driver.
    std::lock_guard lock(mutex_);
    textures.swap(textures_);
    framebuffers.swap(framebuffers_);
  }
  if (!framebuffers.empty()) glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
  if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

void GlReleaseQueue::Abandon() {
  std::lock_guard lock(mutex_);
  // Add checks this under the same mutex, so names from textures that outlive the context are
  // dropped. It is not set back: a new context needs a new queue.
  abandoned_ = true;
  textures_.clear();
  framebuffers_.clear();
}

std::uint64_t NextTextureSerial() {
  // A plain counter without a lock, hence main thread only. The first serial is 1, so 0 is free to
  // mean no texture.
  static std::uint64_t last = 0;
  return ++last;
}

GlTexture::~GlTexture() {
  if (queue) queue->Add(texture, framebuffer);
}

namespace {

// Leaves the new texture bound, which the callers' glTexImage2D calls rely on. GL's default
// minifying filter wants mipmaps, and OpenGL ES 2 without the npot extension samples other sizes
// only with clamped edges, so neither default can stay.
GLuint NewTextureObject() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// OpenGL ES 2 makes mipmaps of other sizes only with this extension.
bool NpotMipmaps() {
  static const bool has = [] {
    // Asked once and kept for the rest of the run, so the first call needs the context current.
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return ext && std::strstr(ext, "GL_OES_texture_npot") != nullptr;
  }();
  return has;
}

// The next mipmap level: each pixel the mean of the (up to) four below it,
// sizes halved and rounded down, as GL sizes its levels.
Image HalfLevel(const Image& src) {
  const int w = std::max(1, src.width / 2), h = std::max(1, src.height / 2);
  Image dst = Image::Make(w, h);
  for (int y = 0; y < h; ++y) {
    // The clamp matters when a side is already 1: both rows are then row 0, counted twice. An odd
    // side loses its last row or column: from width 5, w is 2 and column 4 is not read.
    const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
      const std::uint8_t *a = src.At(x0, y0), *b = src.At(x1, y0), *c = src.At(x0, y1), *d = src.At(x1, y1);
      std::uint8_t* out = dst.At(x, y);
      // Adding 2 rounds to nearest: 1 + 2 + 2 + 2 = 7 gives 9 / 4 = 2, where plain division would
      // give 1.
      for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    }
  }
  return dst;
}

}  // namespace

std::shared_ptr<GlTexture> UploadImage(const Image& image, const std::shared_ptr<GlReleaseQueue>& queue,
                                       bool mipmaps) {
  if (image.Empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) return nullptr;
  auto t = std::make_shared<GlTexture>();
  // Set before any GL object is made, so that the destructor can hand the names on even if a later
  // step gives up.
  t->queue = queue;
  t->texture = NewTextureObject();
  t->width = image.width;
  t->height = image.height;
  t->opaque = true;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4)
    if (image.pixels[i] != 255) {
      t->opaque = false;
      break;
    }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  if (mipmaps && ((PowerOfTwo(image.width) && PowerOfTwo(image.height)) || NpotMipmaps())) {
    // Made here rather than by glGenerateMipmap: a software rasteriser draws
    // those levels on its render threads, which wait behind the decoding
    // workers and can hold one upload for tens of milliseconds.
    if (image.width > 1 || image.height > 1) {
      Image level = HalfLevel(image);
      // The chain must run down to 1x1, or GL treats the texture as incomplete once a mipmap
      // filter is set. A 5x3 image gets levels of 2x1 and 1x1.
      for (GLint n = 1;; ++n) {
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels.data());
        if (level.width == 1 && level.height == 1) break;
        level = HalfLevel(level);
      }
    }
    // The nearest level, filtered within it: a software rasteriser samples
    // one level instead of two (a dressed stage draws in two thirds of the
    // time on two cores), and a still picture looks the same.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    t->mipmapped = true;
  }
  return t;
}

std::shared_ptr<GlTexture> MakeRenderTarget(int width, int height, const std::shared_ptr<GlReleaseQueue>& queue) {
  if (width <= 0 || height <= 0) return nullptr;
  auto t = std::make_shared<GlTexture>();
  t->queue = queue;
  t->texture = NewTextureObject();
  t->width = width;
  t->height = height;
  t->bottomUp = true;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Returning null drops the last owner, whose destructor queues both the texture and the
  // framebuffer.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("render texture " + std::to_string(width) + "x" + std::to_string(height) + " is not usable");
    return nullptr;
  }
  return t;
}

GlTexture* TextureOf(const Sprite& sprite, const std::shared_ptr<GlReleaseQueue>& queue) {
  auto* have = static_cast<GlTexture*>(sprite.gpuTexture.get());
  if (have && sprite.gpuRevision == sprite.revision && have->queue == queue) return have;
  sprite.gpuTexture.reset();
  if (!sprite.image) return nullptr;
  auto made = UploadImage(*sprite.image, queue, true);
  sprite.gpuTexture = made;
  // The revision is noted even when the upload failed, but the slot is then empty, so the next
  // call tries again.
  sprite.gpuRevision = sprite.revision;
  return made.get();
}

GlTexture* TextureOf(const Texture& texture, const std::shared_ptr<GlReleaseQueue>& queue) {
  auto* have = static_cast<GlTexture*>(texture.gpuTexture.get());
  if (texture.renderTarget) {
    // The revision is not compared, because the pixels come from drawing. A changed size makes a
    // new target, without the old one's pixels. The framebuffer test turns away an uploaded image
    // left in the slot.
    if (have && have->queue == queue && have->framebuffer && have->width == texture.width &&
        have->height == texture.height)
      return have;
    auto made = MakeRenderTarget(texture.width, texture.height, queue);
    texture.gpuTexture = made;
    texture.gpuRevision = texture.revision;
    return made.get();
  }
  if (have && have->queue == queue && texture.gpuRevision == texture.revision) return have;
  texture.gpuTexture.reset();
  if (!texture.image) return nullptr;
  auto made = UploadImage(*texture.image, queue, true);
  texture.gpuTexture = made;
  texture.gpuRevision = texture.revision;
  return made.get();
}

Image ReadFramebuffer(int x, int y, int width, int height) {
  Image bottomUp = Image::Make(width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.pixels.data());
  Image out = Image::Make(width, height);
  std::size_t row = static_cast<std::size_t>(width) * 4;
  // GL returns the bottom row first, so the rows are turned over: with height 3, row 0 is copied
  // from row 2.
  for (int r = 0; r < height; ++r)
    std::memcpy(out.pixels.data() + r * row, bottomUp.pixels.data() + (height - 1 - r) * row, row);
  return out;
}

}  // namespace plumora
