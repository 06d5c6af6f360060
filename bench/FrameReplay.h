#pragma once
// A recorded frame replayed with plain GL, the floor an engine frame is held
// against: the engine's own draw calls, in its order and GL state, from one
// vertex buffer uploaded once, with no scene to walk. Benchmarks only.
// \threadsafety main thread, with the context the frame was recorded in current.

#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

#include "engine/io/Image.h"
#include "engine/render/GlPrograms.h"
#include "engine/render/SpriteBatch.h"

namespace plumora::bench {

// With `merged`, runs of draws that differ only in their texture become one
// call, as if every picture sat in one atlas: the ideal batching (not the same
// pixels; headroom).
class Replay {
 public:
  Replay(const FrameRecording& recording, bool merged);
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  int drawCalls() const;
  // Issues the frame's GL calls into the current framebuffer (no present, no finish).
  void Draw();

 private:
  static bool CanMerge(const FrameRecording::Op& a, const FrameRecording::Op& b);

  GlPrograms programs_;
  std::vector<FrameRecording::Op> ops_;
  GLuint vertices_ = 0, indices_ = 0;
  bool wide_ = false;
};

// Pixels that differ between two pictures (all of them when the sizes differ).
std::size_t DifferentPixels(const Image& a, const Image& b);

}  // namespace plumora::bench
