#pragma once
// A texture that is not a bundle picture: a render target or pixels read back
// from one. The CPU copy is optional (a render target has none until read back).
// The renderer attaches its GPU object lazily through the mutable slot.
//
// \threadsafety main thread only.

#include <cstdint>
#include <memory>

#include "engine/io/Image.h"

namespace plumora {

struct Texture {
  int width = 0;
  int height = 0;
  std::shared_ptr<Image> image;  // CPU pixels, when there are any
  std::uint64_t revision = 1;    // bump after changing `image`
  bool renderTarget = false;     // drawn into by a camera

  mutable std::shared_ptr<void> gpuTexture;  // renderer-owned
  mutable std::uint64_t gpuRevision = 0;
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace plumora
