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

// A frame's GL work as the batch issued it, kept so a benchmark can replay the
// same draw calls without the engine (see bench/render_frame.cpp).
struct FrameRecording {
  struct Op {
    enum class Kind { Clear, Draw } kind = Kind::Draw;
    GLint framebuffer = 0;
    GLint viewport[4] = {};
    bool scissor = false;
    GLint scissorBox[4] = {};
    float clear[4] = {};  // Clear
    ProgramKind program = ProgramKind::Sprite;  // Draw
    GLuint texture = 0;
    float transform[4] = {};
    std::size_t firstQuad = 0, quads = 0;  // into `vertices`, four vertices a quad
  };
  std::vector<Op> ops;
  std::vector<std::uint8_t> vertices;  // the batch's vertex layout (SpriteBatch::BindVertexLayout)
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
  // Flushes, then clears the current target's (scissored) area to `color`.
  void Clear(Color color);

  // While set, every clear and draw call is also appended to `recording` (with
  // the GL state it ran under; costs a few glGet calls per op). Null stops.
  void Record(FrameRecording* recording) { recording_ = recording; }
  // Points the attributes at the bound array buffer, vertices from `offset`.
  static void BindVertexLayout(std::size_t offset = 0);
  static constexpr std::size_t kVertexBytes = 36;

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
  FrameRecording* recording_ = nullptr;
  void RecordState(FrameRecording::Op& op) const;
};

}  // namespace plumora
