#pragma once
// PNG decoding (any colour type and depth, to RGBA8) and encoding (RGBA8).
//
// \threadsafety pure functions; any thread. Decoding is the part that runs on
// worker threads when a bundle's pictures are read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Image.h"
#include "engine/io/Result.h"

namespace plumora {

// Bounds applied before any pixel memory is taken: the header's size is checked
// first, so a hostile header costs nothing.
struct PngLimits {
  std::uint32_t maxWidth = 8192;
  std::uint32_t maxHeight = 8192;
  std::size_t maxDecodedBytes = std::size_t{8192} * 8192 * 4;
};

// \returns the image, or the reason it cannot be decoded (never crashes on bad data).
Result<Image> DecodePng(std::span<const std::uint8_t> data, const PngLimits& limits = {});

// Reads only the header. \returns false when `data` is not a PNG header.
bool ReadPngSize(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height);

// Encodes RGBA8 with fixed settings and no time or text chunks, so the same
// pixels at the same `level` (zlib's 0-9) always give the same bytes.
// \returns an empty vector for an empty image.
std::vector<std::uint8_t> EncodePng(const Image& image, int level = 9);

}  // namespace plumora
