#include "engine/render/SpriteBatch.h"

#include <algorithm>
#include <cstddef>

namespace plumora {
namespace {

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

}  // namespace

bool SpriteBatch::Create(const GlPrograms* programs) {
  programs_ = programs;
  std::vector<std::uint16_t> indices;
  indices.reserve(kMaxQuads * 6);
  for (std::size_t q = 0; q < kMaxQuads; ++q) {
    auto b = static_cast<std::uint16_t>(q * 4);
    for (std::uint16_t i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<std::uint16_t>(b + i));
  }
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vertexBuffer_);
  vertices_.reserve(kMaxQuads * 4);
  return vertexBuffer_ && indexBuffer_;
}

void SpriteBatch::Destroy() {
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  vertexBuffer_ = indexBuffer_ = 0;
  vertices_.clear();
}

void SpriteBatch::SetTransform(float sx, float sy, float tx, float ty) {
  if (transform_[0] == sx && transform_[1] == sy && transform_[2] == tx && transform_[3] == ty) return;
  Flush();
  transform_[0] = sx;
  transform_[1] = sy;
  transform_[2] = tx;
  transform_[3] = ty;
}

void SpriteBatch::Quad(ProgramKind program, GLuint texture, Rect a, QuadUv uv, Color tint, const Tones* tones) {
  if (!vertices_.empty() && (program != program_ || texture != texture_ || vertices_.size() >= kMaxQuads * 4))
    Flush();
  program_ = program;
  texture_ = texture;
  Vertex v{};
  v.color[0] = Byte(tint.r);
  v.color[1] = Byte(tint.g);
  v.color[2] = Byte(tint.b);
  v.color[3] = Byte(tint.a);
  if (tones) v.tones = *tones;
  float x0 = a.x, y0 = a.y, x1 = a.x + a.width, y1 = a.y + a.height;
  // Corner order matches the index pattern 0 1 2, 2 1 3.
  v.x = x0, v.y = y0, v.u = uv.u0, v.v = uv.v0;
  vertices_.push_back(v);
  v.x = x1, v.y = y0, v.u = uv.u1, v.v = uv.v0;
  vertices_.push_back(v);
  v.x = x0, v.y = y1, v.u = uv.u0, v.v = uv.v1;
  vertices_.push_back(v);
  v.x = x1, v.y = y1, v.u = uv.u1, v.v = uv.v1;
  vertices_.push_back(v);
}

void SpriteBatch::BindVertexLayout(std::size_t offset) {
  static_assert(sizeof(Vertex) == kVertexBytes);
  auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto at = [offset](std::size_t field) { return reinterpret_cast<const void*>(offset + field); };
  glEnableVertexAttribArray(GlPrograms::kPosition);
  glVertexAttribPointer(GlPrograms::kPosition, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
  glEnableVertexAttribArray(GlPrograms::kUv);
  glVertexAttribPointer(GlPrograms::kUv, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
  glEnableVertexAttribArray(GlPrograms::kColor);
  glVertexAttribPointer(GlPrograms::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, color)));
  const GLuint toneSlots[4] = {GlPrograms::kDark, GlPrograms::kShade, GlPrograms::kBase, GlPrograms::kLight};
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(toneSlots[i]);
    glVertexAttribPointer(toneSlots[i], 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(Vertex, tones) + static_cast<std::size_t>(i) * 4));
  }
}

void SpriteBatch::RecordState(FrameRecording::Op& op) const {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &op.framebuffer);
  glGetIntegerv(GL_VIEWPORT, op.viewport);
  op.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, op.scissorBox);
}

void SpriteBatch::Clear(Color color) {
  Flush();
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!recording_) return;
  FrameRecording::Op op;
  op.kind = FrameRecording::Op::Kind::Clear;
  RecordState(op);
  op.clear[0] = color.r, op.clear[1] = color.g, op.clear[2] = color.b, op.clear[3] = color.a;
  recording_->ops.push_back(op);
}

void SpriteBatch::Flush() {
  if (vertices_.empty()) return;
  if (recording_) {
    FrameRecording::Op op;
    RecordState(op);
    op.program = program_;
    op.texture = texture_;
    std::copy(std::begin(transform_), std::end(transform_), op.transform);
    op.firstQuad = recording_->vertices.size() / (4 * sizeof(Vertex));
    op.quads = vertices_.size() / 4;
    auto* bytes = reinterpret_cast<const std::uint8_t*>(vertices_.data());
    recording_->vertices.insert(recording_->vertices.end(), bytes, bytes + vertices_.size() * sizeof(Vertex));
    recording_->ops.push_back(op);
  }
  const GlProgram& p = programs_->Get(program_);
  glUseProgram(p.id);
  glUniform4f(p.transform, transform_[0], transform_[1], transform_[2], transform_[3]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  BindVertexLayout();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  ++drawCalls_;
  vertices_.clear();
}

}  // namespace plumora
