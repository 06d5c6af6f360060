#pragma once
// Rasterised SVG pictures kept between runs, so an unchanged re-pack starts no
// rasteriser at all. An entry is keyed by the SVG's bytes and everything that
// changes the pixels (the requested size and the rasteriser program), and holds
// the PNG bytes the packer puts into the bundle.
//
// The cache is re-derivable: a missing, unreadable or damaged entry is a miss,
// and a failure to store one only costs the next run its time.
//
// \threadsafety Lookup and Store may be called from any thread; entries are
// written to a temporary file and renamed into place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Hash.h"
#include "tools/pack/SvgRasterizer.h"

namespace plumora::pack {

class RasterCache {
 public:
  // An empty folder turns the cache off (every lookup misses, nothing is stored).
  explicit RasterCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  static Hash128 Key(const std::vector<std::uint8_t>& svg, const SvgSize& size, const std::string& program);

  std::optional<std::vector<std::uint8_t>> Lookup(const Hash128& key) const;
  void Store(const Hash128& key, const std::vector<std::uint8_t>& png) const;

 private:
  std::filesystem::path PathOf(const Hash128& key) const;
  std::filesystem::path folder_;
};

}  // namespace plumora::pack
