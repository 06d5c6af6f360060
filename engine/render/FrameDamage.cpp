/*
 * Works out which pixels to repaint by comparing the marks being recorded with those last
 * committed. Changed only reads the two lists, so it has to run before Commit, which empties the
 * current one.
 */
#include "engine/render/FrameDamage.h"

#include <algorithm>

namespace plumora {

PixelBox PixelBox::Intersect(const PixelBox& o) const {
  PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Disjoint boxes would give negative extents; they become the zero box instead.
  return r.Empty() ? PixelBox{} : r;
}

PixelBox PixelBox::Union(const PixelBox& o) const {
  // An empty box still has coordinates, which would stretch the result towards them.
  if (o.Empty()) return *this;
  if (Empty()) return o;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelBox FrameDamage::Changed(const PixelBox& whole) const {
  if (!known_) return whole;
  const std::vector<DamageMark>& a = previous_;
  const std::vector<DamageMark>& b = current_;
  PixelBox changed;
  if (a.size() == b.size()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) changed = changed.Union(a[i].box).Union(b[i].box);
    return changed.Intersect(whole);
  }
  std::size_t start = 0;
  const std::size_t shorter = std::min(a.size(), b.size());
  while (start < shorter && a[start] == b[start]) ++start;
  std::size_t end = 0;  // marks alike at the ends, after `start`
  while (end < shorter - start && a[a.size() - 1 - end] == b[b.size() - 1 - end]) ++end;
  for (std::size_t i = start; i < a.size() - end; ++i) changed = changed.Union(a[i].box);
  for (std::size_t i = start; i < b.size() - end; ++i) changed = changed.Union(b[i].box);
  return changed.Intersect(whole);
}

void FrameDamage::Commit() {
  previous_.swap(current_);
  current_.clear();
  known_ = true;
}

}  // namespace plumora
