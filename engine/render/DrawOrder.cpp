#include "engine/render/DrawOrder.h"

#include <algorithm>

namespace plumora {

std::vector<SpriteRenderer*> CollectSprites(World& world) {
  std::vector<SpriteRenderer*> out;
  CollectSprites(world, out);
  return out;
}

void CollectSprites(World& world, std::vector<SpriteRenderer*>& out) {
  struct Entry {
    float z;
    SpriteRenderer* renderer;
  };
  std::vector<Entry> entries;
  for (Object* root : world.Roots())
    for (SpriteRenderer* r : root->GetComponentsInChildren<SpriteRenderer>())
      if (r->enabled && r->sprite) entries.push_back({r->object().Position().z, r});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.z > b.z; });
  out.clear();
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(e.renderer);
}

}  // namespace plumora
