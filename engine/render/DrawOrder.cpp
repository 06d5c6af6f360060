#include "engine/render/DrawOrder.h"

#include <algorithm>
#include <cstddef>

namespace plumora {
namespace {

struct Entry {
  float z;
  std::size_t sequence;  // hierarchy order, for equal z
  SpriteRenderer* renderer;
};

// Depth first through active objects. (The z is the object's own Position().z,
// summed as everything else sums it, so equal positions compare equal.)
void Walk(const Object& o, std::vector<Entry>& entries) {
  if (!o.activeSelf()) return;
  for (Component* c : o.Components())
    if (auto* r = dynamic_cast<SpriteRenderer*>(c); r && r->enabled && r->sprite)
      entries.push_back({o.Position().z, entries.size(), r});
  for (const Object* child : o.Children()) Walk(*child, entries);
}

}  // namespace

std::vector<SpriteRenderer*> CollectSprites(World& world) {
  std::vector<SpriteRenderer*> out;
  CollectSprites(world, out);
  return out;
}

void CollectSprites(World& world, std::vector<SpriteRenderer*>& out) {
  // Kept between frames (main thread only), so a warm frame allocates nothing.
  static std::vector<Entry> entries;
  entries.clear();
  for (std::size_t i = 0, n = world.RootCount(); i < n; ++i) Walk(*world.Root(i), entries);
  // Greater z first; the sequence makes the order total, so no stable sort is needed.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.z != b.z ? a.z > b.z : a.sequence < b.sequence;
  });
  out.clear();
  out.reserve(entries.size());
  for (const Entry& e : entries) out.push_back(e.renderer);
}

}  // namespace plumora
