#pragma once
// A picture as the game uses it: pixels plus how they sit in the world.
//
// Ownership: shared (AssetRef<Sprite>); the image is immutable once made.
// The renderer attaches its GPU texture lazily, on the main thread, through the
// mutable slot below; it compares `gpuRevision` with `revision` to know when the
// texture it made is stale.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/AssetRef.h"
#include "engine/io/Image.h"

namespace plumora {

struct Sprite {
  std::string name;            // the picture's name (the entry's file name without folder or extension)
  float pixelsPerUnit = 100;   // picture pixels per world unit
  float pivotX = 0.5f;         // 0 = left edge, 1 = right edge
  float pivotY = 0.5f;         // 0 = bottom edge, 1 = top edge
  std::shared_ptr<const Image> image;
  std::uint64_t revision = 1;  // bumped by whoever replaces the pixels

  // Renderer-owned; main thread only.
  mutable std::shared_ptr<void> gpuTexture;
  mutable std::uint64_t gpuRevision = 0;

  int Width() const { return image ? image->width : 0; }
  int Height() const { return image ? image->height : 0; }
};

using SpriteRef = AssetRef<Sprite>;

}  // namespace plumora
