#pragma once
// Collects textured quads and draws runs that share program and texture with
// one draw call. The target, viewport and scissor go through the batch too,
// so that a window frame can be kept instead of drawn: between
// BeginWindowFrame and EndWindowFrame, what lands on the window (framebuffer
// 0) is recorded with its state and a damage mark per clear and quad, and
// Replay paints it later, limited to a box, into the window or a picture
// standing in for it. Draws into render targets run at once.
//
// \threadsafety main thread, context current.

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/GlPrograms.h"
#include "engine/render/GlTexture.h"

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
  // Flushes, then draws into `framebuffer` (0: the window) within the
  // viewport (GL pixels, y up), without a scissor.
  void SetTarget(GLuint framebuffer, int x, int y, int width, int height);
  // Flushes, then limits what follows to the box (GL pixels, y up).
  void SetScissor(int x, int y, int width, int height);
  void NoScissor();
  // A quad covering `area` (y up); `tones` only for ProgramKind::FourTone.
  void Quad(ProgramKind program, const GlTexture& texture, Rect area, QuadUv uv, Color tint,
            const Tones* tones = nullptr);
  void Flush();
  // Flushes, then clears the current target's (scissored) area to `color`.
  void Clear(Color color);

  // From here on the window's clears and draws are kept (see above), and a
  // mark for each is added to `marks`; the window is `width` x `height`.
  void BeginWindowFrame(int width, int height, std::vector<DamageMark>* marks);
  // Flushes and stops keeping. What was kept stays until the next Begin.
  void EndWindowFrame();
  // Paints what the last window frame kept, only inside `box`, into
  // `framebuffer` (0, or a picture of the window's size).
  void Replay(GLuint framebuffer, const PixelBox& box);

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

  // Where the batch draws, as GL will be told at the next clear or draw.
  struct State {
    GLuint framebuffer = 0;
    GLint viewport[4] = {};
    bool scissor = false;
    GLint box[4] = {};
  };
  // A window clear or draw kept by a window frame.
  struct Kept {
    bool clear = false;
    Color color;
    State state;
    ProgramKind program = ProgramKind::Sprite;
    GLuint texture = 0;
    float transform[4] = {};
    std::size_t first = 0, count = 0;  // vertices, in keptVertices_
  };

  bool Keeping() const { return keeping_ && state_.framebuffer == 0; }
  void Apply(const State& state) const;
  void Submit(const Vertex* vertices, std::size_t count, ProgramKind program, GLuint texture, const float transform[4]);
  void ClearNow(Color color);
  PixelBox Reach(const State& state) const;
  void MarkClear(Color color);
  void MarkQuads(const Vertex* vertices, std::size_t count);

  const GlPrograms* programs_ = nullptr;
  GLuint vertexBuffer_ = 0, indexBuffer_ = 0;
  std::vector<Vertex> vertices_;
  ProgramKind program_ = ProgramKind::Sprite;
  GLuint texture_ = 0;
  std::uint64_t serial_ = 0;
  float transform_[4] = {1, 1, 0, 0};
  State state_;
  int drawCalls_ = 0;
  FrameRecording* recording_ = nullptr;
  bool keeping_ = false;
  int windowWidth_ = 0, windowHeight_ = 0;
  std::vector<DamageMark>* marks_ = nullptr;
  // Kept between frames so that keeping one allocates nothing once warm.
  std::vector<Kept> kept_;
  std::vector<Vertex> keptVertices_;
  void RecordState(FrameRecording::Op& op) const;
};

}  // namespace plumora
