#pragma once
// Collects textured quads and draws runs that share program and texture with
// one draw call. The caller flushes before changing GL state it owns (the
// target, viewport or scissor).
//
// \threadsafety main thread, context current.

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/GlPrograms.h"

namespace plumora {

// The four colours of a four-tone material, as bytes.
struct Tones {
  std::uint8_t dark[4], shade[4], base[4], light[4];
};

struct QuadUv {
  float u0, v0;  // at the quad's lower-left corner
  float u1, v1;  // at its upper-right corner
};

class SpriteBatch {
 public:
  bool Create(const GlPrograms* programs);
  void Destroy();

  // clip = position * (sx, sy) + (tx, ty). Flushes when it changes.
  void SetTransform(float sx, float sy, float tx, float ty);
  // A quad covering `area` (y up); `tones` only for ProgramKind::FourTone.
  void Quad(ProgramKind program, GLuint texture, Rect area, QuadUv uv, Color tint, const Tones* tones = nullptr);
  void Flush();

  int drawCalls() const { return drawCalls_; }
  void ResetCounters() { drawCalls_ = 0; }

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t color[4];
    Tones tones;
  };
  static constexpr std::size_t kMaxQuads = 8192;

  const GlPrograms* programs_ = nullptr;
  GLuint vertexBuffer_ = 0, indexBuffer_ = 0;
  std::vector<Vertex> vertices_;
  ProgramKind program_ = ProgramKind::Sprite;
  GLuint texture_ = 0;
  float transform_[4] = {1, 1, 0, 0};
  int drawCalls_ = 0;
};

}  // namespace plumora
