#pragma once
// What changed on the window between two frames, from what each frame drew.
//
// A frame is a list of marks in the order it painted them: one per clear and
// per quad, each with a key (everything that decides its pixels: program,
// picture, colours, corners, scissor) and the box of pixels it can touch.
// A pixel no changed mark can touch was painted by the same marks in the same
// order in both frames, so it kept its colour: only the union of the boxes of
// the marks that differ (the old ones and the new ones) must be painted again.
//
// Two lists of one length are compared mark by mark (a bar that grows, a text
// that changes); otherwise the common start and end are skipped and the rest
// of both counts as changed (a dialog that opens, a button that goes).
//
// \threadsafety main thread (no GL).

#include <cstdint>
#include <vector>

namespace plumora {

// Pixels [x0, x1) x [y0, y1), GL's rows (y up).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  PixelBox Intersect(const PixelBox& o) const;
  // The smallest box holding both (an empty one adds nothing).
  PixelBox Union(const PixelBox& o) const;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct DamageMark {
  std::uint64_t key = 0;
  PixelBox box;
  friend bool operator==(const DamageMark&, const DamageMark&) = default;
};

class FrameDamage {
 public:
  // The marks of the frame being recorded; Commit empties them for the next.
  std::vector<DamageMark>& Current() { return current_; }
  // The box that must be painted again for the window to look like the
  // current marks, given the last frame that was committed; `whole` when
  // there is none (the first frame, or after Forget). Does not commit.
  PixelBox Changed(const PixelBox& whole) const;
  // The current marks become the window's last frame (they were painted).
  void Commit();
  // The window's pixels are no longer the last frame's: the next one is painted whole.
  void Forget() { known_ = false; }

 private:
  std::vector<DamageMark> previous_, current_;
  bool known_ = false;
};

}  // namespace plumora
