/*
 * Replays a recorded list of GL operations from buffers that are filled once. The constructor
 * uploads the recorded vertices, copies the operations, joining neighbours when asked, and builds
 * one index buffer long enough for the largest of them. Draw then walks that list and sets
 * framebuffer, viewport and scissor only where they change from one operation to the next.
 * Construction, drawing and destruction all need the GL context current. DifferentPixels stands
 * apart and compares two images.
 */
#include "bench/FrameReplay.h"

#include <algorithm>
#include <cstdint>

namespace plumora::bench {

Replay::Replay(const FrameRecording& recording, bool merged) {
  programs_.Create();
  glGenBuffers(1, &vertices_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(recording.vertices.size()), recording.vertices.data(),
               GL_STATIC_DRAW);
  // The largest quad count of one operation sizes the index buffer, since every draw reads its
  // indices from the start of it.
  std::size_t most = 0;
  for (const auto& op : recording.ops) {
    if (merged && !ops_.empty() && CanMerge(ops_.back(), op)) {
      ops_.back().quads += op.quads;
    } else {
      ops_.push_back(op);
    }
    most = std::max(most, ops_.back().quads);
  }
  std::vector<std::uint32_t> indices;
  for (std::size_t q = 0; q < most; ++q) {
    // Quad q owns vertices 4q to 4q+3, so quad 2 gives 8, 9, 10, 10, 9, 11: two triangles sharing
    // an edge.
    auto b = static_cast<std::uint32_t>(q * 4);
    for (std::uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(b + i);
  }
  // 32-bit indices when a merged run outgrows 16 bits (an ES 2 extension Mesa has).
  wide_ = most * 4 > 65535;
  std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
  glGenBuffers(1, &indices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  if (wide_)
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  else
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2), narrow.data(), GL_STATIC_DRAW);
}

Replay::~Replay() {
  glDeleteBuffers(1, &vertices_);
  glDeleteBuffers(1, &indices_);
  programs_.Destroy();
}

// Counts after merging, and leaves clears out.
int Replay::drawCalls() const {
  return static_cast<int>(std::count_if(ops_.begin(), ops_.end(),
                                        [](const auto& op) { return op.kind == FrameRecording::Op::Kind::Draw; }));
}

void Replay::Draw() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so an opaque target stays opaque: alpha 0.5 over 1 gives 0.5 +
  // 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glActiveTexture(GL_TEXTURE0);
  // Null before the first operation, which therefore sets its state whatever the context held
  // before.
  const FrameRecording::Op* last = nullptr;
  for (const auto& op : ops_) {
    if (!last || last->framebuffer != op.framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(op.framebuffer));
    if (!last || !std::equal(op.viewport, op.viewport + 4, last->viewport))
      glViewport(op.viewport[0], op.viewport[1], op.viewport[2], op.viewport[3]);
    if (!last || last->scissor != op.scissor) (op.scissor ? glEnable : glDisable)(GL_SCISSOR_TEST);
    if (op.scissor && (!last || !std::equal(op.scissorBox, op.scissorBox + 4, last->scissorBox)))
      glScissor(op.scissorBox[0], op.scissorBox[1], op.scissorBox[2], op.scissorBox[3]);
    // The scissor test also limits glClear, so the state above has to be set first.
    if (op.kind == FrameRecording::Op::Kind::Clear) {
      glClearColor(op.clear[0], op.clear[1], op.clear[2], op.clear[3]);
      glClear(GL_COLOR_BUFFER_BIT);
    } else {
      const GlProgram& p = programs_.Get(op.program);
      glUseProgram(p.id);
      glUniform4f(p.transform, op.transform[0], op.transform[1], op.transform[2], op.transform[3]);
      glBindTexture(GL_TEXTURE_2D, op.texture);
      // The indices start at 0 for each draw, so the vertex layout is moved to the first quad
      // instead: firstQuad 10 starts at vertex 40.
      SpriteBatch::BindVertexLayout(op.firstQuad * 4 * SpriteBatch::kVertexBytes);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.quads * 6), wide_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     nullptr);
    }
    last = &op;
  }
  glDisable(GL_SCISSOR_TEST);
}

// The texture is left out of the comparison on purpose. The quads must also adjoin in the vertex
// buffer, as one call covers one unbroken range: 5 quads from 10 join only a draw starting at 15.
bool Replay::CanMerge(const FrameRecording::Op& a, const FrameRecording::Op& b) {
  using K = FrameRecording::Op::Kind;
  return a.kind == K::Draw && b.kind == K::Draw && a.program == b.program && a.framebuffer == b.framebuffer &&
         std::equal(a.viewport, a.viewport + 4, b.viewport) && a.scissor == b.scissor &&
         (!a.scissor || std::equal(a.scissorBox, a.scissorBox + 4, b.scissorBox)) &&
         std::equal(a.transform, a.transform + 4, b.transform) && a.firstQuad + a.quads == b.firstQuad;
}

std::size_t DifferentPixels(const Image& a, const Image& b) {
  // Four values make a pixel, so 2x2 against 2x3 gives 24 / 4 = 6, the larger picture's count.
  if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size()) / 4;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4)
    if (!std::equal(a.pixels.begin() + i, a.pixels.begin() + i + 4, b.pixels.begin() + i)) ++n;
  return n;
}

}  // namespace plumora::bench
