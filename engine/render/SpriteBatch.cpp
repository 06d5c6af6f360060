/*
 * Gathers quads in vertices_ and turns each run into one draw call. A change of program, texture,
 * transform, target or scissor first flushes, since a run is drawn under a single state. Flush
 * then either submits to GL at once or, for the window during a window frame, copies the run into
 * kept_ and keptVertices_ and adds damage marks. Replay later sends the kept work through the same
 * Apply, ClearNow and Submit. Setters only change state_; GL hears of it in Apply.
 */
#include "engine/render/SpriteBatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace plumora {
namespace {

// Rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Mixes the bytes that decide a mark's pixels, eight at a time (a quad's
// corners are 144 bytes, and a stage has hundreds of quads a frame).
struct KeyHash {
  std::uint64_t value = 1469598103934665603ull;
  void Word(std::uint64_t w) {
    value ^= w + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2);
    value *= 1099511628211ull;
  }
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      Word(w);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, b + i, n - i);
    // The tail fills at most seven bytes, which leaves the top byte for the length, so a short
    // value and the same one with zeros after it get different keys.
    Word(rest ^ (static_cast<std::uint64_t>(n) << 56));
  }
  template <class T>
  void Add(const T& v) {
    // Hashes the object's raw bytes, so use it only for types without padding, whose unset bytes
    // would make equal values differ.
    Bytes(&v, sizeof v);
  }
};

}  // namespace

bool SpriteBatch::Create(const GlPrograms* programs) {
  programs_ = programs;
  std::vector<std::uint16_t> indices;
  indices.reserve(kMaxQuads * 6);
  for (std::size_t q = 0; q < kMaxQuads; ++q) {
    // The highest index is 8192 * 4 - 1 = 32767, which fits 16 bits; raising kMaxQuads past 16384
    // would overflow. Quad 1 gets 4 5 6, 6 5 7.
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
  kept_.clear();
  keptVertices_.clear();
}

void SpriteBatch::SetTransform(float sx, float sy, float tx, float ty) {
  if (transform_[0] == sx && transform_[1] == sy && transform_[2] == tx && transform_[3] == ty) return;
  // The transform is a uniform for the whole run, so quads already gathered must go out under the
  // old one. An unchanged transform returns above and does not split the run.
  Flush();
  transform_[0] = sx;
  transform_[1] = sy;
  transform_[2] = tx;
  transform_[3] = ty;
}

void SpriteBatch::SetTarget(GLuint framebuffer, int x, int y, int width, int height) {
  // Must come before state_ changes: the framebuffer in state_ also decides, through Keeping(),
  // whether the waiting quads are kept or drawn.
  Flush();
  state_.framebuffer = framebuffer;
  state_.viewport[0] = x, state_.viewport[1] = y, state_.viewport[2] = width, state_.viewport[3] = height;
  state_.scissor = false;
}

void SpriteBatch::SetScissor(int x, int y, int width, int height) {
  Flush();
  state_.scissor = true;
  // GL rejects a negative scissor size; zero lets nothing through.
  state_.box[0] = x, state_.box[1] = y, state_.box[2] = std::max(0, width), state_.box[3] = std::max(0, height);
}

void SpriteBatch::NoScissor() {
  Flush();
  state_.scissor = false;
}

void SpriteBatch::Quad(ProgramKind program, const GlTexture& texture, Rect a, QuadUv uv, Color tint,
                       const Tones* tones) {
  // The serial is compared as well as the name, since GL may reuse a freed name. The size limit
  // keeps a run within the index buffer. Flush still needs the old program_ and texture_, so they
  // are replaced only afterwards.
  if (!vertices_.empty() &&
      (program != program_ || texture.texture != texture_ || texture.serial != serial_ ||
       vertices_.size() >= kMaxQuads * 4))
    Flush();
  program_ = program;
  texture_ = texture.texture;
  serial_ = texture.serial;
  // Zeroed so that quads without tones have the same bytes each frame; MarkQuads hashes whole
  // vertices.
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
  // Four floats, four colour bytes and sixteen tone bytes: 16 + 4 + 16 = 36.
  static_assert(sizeof(Vertex) == kVertexBytes);
  auto stride = static_cast<GLsizei>(sizeof(Vertex));
  // With an array buffer bound, GL reads the pointer argument as a byte offset into it.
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
  // Asked of GL rather than taken from state_, because Replay runs kept work under its own
  // framebuffer and box. Apply must have run before.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &op.framebuffer);
  glGetIntegerv(GL_VIEWPORT, op.viewport);
  op.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, op.scissorBox);
}

// Sets everything each time, so it does not depend on what GL was left with.
void SpriteBatch::Apply(const State& s) const {
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  if (s.scissor) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(s.box[0], s.box[1], s.box[2], s.box[3]);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void SpriteBatch::Clear(Color color) {
  // Quads gathered before the clear must land before it.
  Flush();
  if (Keeping()) {
    MarkClear(color);
    Kept k;
    k.clear = true;
    k.color = color;
    k.state = state_;
    kept_.push_back(k);
    return;
  }
  Apply(state_);
  ClearNow(color);
}

void SpriteBatch::ClearNow(Color color) {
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
  if (Keeping()) {
    MarkQuads(vertices_.data(), vertices_.size());
    Kept k;
    k.state = state_;
    k.program = program_;
    k.texture = texture_;
    std::copy(std::begin(transform_), std::end(transform_), k.transform);
    // An offset rather than a pointer, since keptVertices_ may move as it grows. Taken before the
    // insert, it is where this run starts.
    k.first = keptVertices_.size();
    k.count = vertices_.size();
    keptVertices_.insert(keptVertices_.end(), vertices_.begin(), vertices_.end());
    kept_.push_back(k);
  } else {
    Apply(state_);
    Submit(vertices_.data(), vertices_.size(), program_, texture_, transform_);
  }
  vertices_.clear();
}

void SpriteBatch::Submit(const Vertex* vertices, std::size_t count, ProgramKind program, GLuint texture,
                         const float transform[4]) {
  if (recording_) {
    FrameRecording::Op op;
    RecordState(op);
    op.program = program;
    op.texture = texture;
    std::copy(transform, transform + 4, op.transform);
    // Counted in quads, not bytes: 288 bytes already recorded are two quads of 144, so this one
    // starts at 2.
    op.firstQuad = recording_->vertices.size() / (4 * sizeof(Vertex));
    op.quads = count / 4;
    auto* bytes = reinterpret_cast<const std::uint8_t*>(vertices);
    recording_->vertices.insert(recording_->vertices.end(), bytes, bytes + count * sizeof(Vertex));
    recording_->ops.push_back(op);
  }
  const GlProgram& p = programs_->Get(program);
  glUseProgram(p.id);
  glUniform4f(p.transform, transform[0], transform[1], transform[2], transform[3]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // Specifying the whole buffer anew lets the driver supply fresh storage instead of waiting for
  // earlier draws that still read the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices, GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  // Must follow the array buffer binding, which each attribute pointer captures.
  BindVertexLayout();
  // Six indices for every four vertices: 8 vertices draw 12.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  ++drawCalls_;
}

// ------------------------------------------------------------- window frames

void SpriteBatch::BeginWindowFrame(int width, int height, std::vector<DamageMark>* marks) {
  // Quads from before the frame go out under the old mode, ahead of keeping_ being set.
  Flush();
  keeping_ = true;
  windowWidth_ = width;
  windowHeight_ = height;
  marks_ = marks;
  kept_.clear();
  keptVertices_.clear();
}

void SpriteBatch::EndWindowFrame() {
  // Runs while keeping_ and marks_ are still set, so the frame's last run is kept and marked too.
  Flush();
  keeping_ = false;
  marks_ = nullptr;
}

PixelBox SpriteBatch::Reach(const State& s) const {
  // A clear ignores the viewport; a draw is clipped to it.
  PixelBox window{0, 0, windowWidth_, windowHeight_};
  if (!s.scissor) return window;
  return window.Intersect({s.box[0], s.box[1], s.box[0] + s.box[2], s.box[1] + s.box[3]});
}

void SpriteBatch::MarkClear(Color color) {
  if (!marks_) return;
  KeyHash key;
  // The leading 1 here and 2 in MarkQuads keep clears and quads from sharing a key input.
  key.Add(std::uint8_t{1});
  key.Add(color);
  marks_->push_back({key.value, Reach(state_)});
}

void SpriteBatch::MarkQuads(const Vertex* vertices, std::size_t count) {
  if (!marks_) return;
  const GLint* vp = state_.viewport;
  PixelBox reach = Reach(state_).Intersect({vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]});
  // Everything but the corners, once for the run.
  KeyHash run;
  run.Add(std::uint8_t{2});
  run.Add(program_);
  // The serial stands in for the texture's name, so a redrawn render target changes the keys of
  // quads that show it.
  run.Add(serial_);
  run.Bytes(transform_, sizeof transform_);
  run.Bytes(vp, 4 * sizeof(GLint));
  run.Add(state_.scissor);
  if (state_.scissor) run.Bytes(state_.box, sizeof state_.box);
  for (std::size_t q = 0; q + 3 < count; q += 4) {
    // Each quad starts from the shared hash and the run's length is not in it, so a quad's key
    // does not depend on where runs were split.
    KeyHash key = run;
    key.Bytes(vertices + q, 4 * sizeof(Vertex));
    float x0 = vertices[q].x, x1 = vertices[q + 3].x, y0 = vertices[q].y, y1 = vertices[q + 3].y;
    // Clip space, then the viewport's pixels; a pixel more each way for the filtering's fringe.
    auto px = [&](float x) { return vp[0] + (x * transform_[0] + transform_[2] + 1) * 0.5f * vp[2]; };
    auto py = [&](float y) { return vp[1] + (y * transform_[1] + transform_[3] + 1) * 0.5f * vp[3]; };
    float ax = px(x0), bx = px(x1), ay = py(y0), by = py(y1);
    // Min and max allow for a flipped axis. Edges at 10.2 and 20.6 give 9 to 22: rounded outwards
    // to 10 and 21, then one pixel more.
    PixelBox box{static_cast<int>(std::floor(std::min(ax, bx))) - 1, static_cast<int>(std::floor(std::min(ay, by))) - 1,
                 static_cast<int>(std::ceil(std::max(ax, bx))) + 1, static_cast<int>(std::ceil(std::max(ay, by))) + 1};
    // Added even when the box is empty, so there is one mark for each quad.
    marks_->push_back({key.value, box.Intersect(reach)});
  }
}

// Leaves kept_ as it is, so a frame can be replayed several times, for several boxes. Kept draws
// hold only texture names, so those textures must not be deleted before the last replay.
void SpriteBatch::Replay(GLuint framebuffer, const PixelBox& box) {
  Flush();
  if (box.Empty()) return;
  for (const Kept& k : kept_) {
    State s = k.state;
    s.framebuffer = framebuffer;
    PixelBox inside = Reach(k.state).Intersect(box);
    if (inside.Empty()) continue;
    // Set even for work kept without a scissor, since it is what confines both clears and draws to
    // the box.
    s.scissor = true;
    s.box[0] = inside.x0, s.box[1] = inside.y0, s.box[2] = inside.x1 - inside.x0, s.box[3] = inside.y1 - inside.y0;
    Apply(s);
    if (k.clear)
      ClearNow(k.color);
    else
      Submit(keptVertices_.data() + k.first, k.count, k.program, k.texture, k.transform);
  }
  // state_ is not touched, so the next Apply restores the batch's own target and scissor.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace plumora
