#pragma once
// The order world sprites are drawn in, without any GL: every active, enabled
// sprite renderer that has a picture, greater world z first, equal z in
// hierarchy order. The renderer draws this list; tests read it headless.
//
// \threadsafety main thread only.

#include <vector>

#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"

namespace plumora {

std::vector<SpriteRenderer*> CollectSprites(World& world);
// The same into `out` (cleared first), reusing its storage.
void CollectSprites(World& world, std::vector<SpriteRenderer*>& out);

}  // namespace plumora
