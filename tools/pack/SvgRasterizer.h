#pragma once
// SVG pictures are turned into pixels by rsvg-convert (librsvg2-bin), started
// directly (no shell), and the result is re-encoded with our own PNG encoder,
// so the bundle's bytes depend only on the pixels.

#include <filesystem>
#include <string>

#include "engine/io/Image.h"
#include "engine/io/Result.h"

namespace plumora::pack {

struct SvgSize {
  int width = 0;   // 0: the SVG's own size
  int height = 0;
};

// `program` is the rsvg-convert to run (looked up in PATH when it has no slash).
Result<Image> RasterizeSvg(const std::filesystem::path& svg, const SvgSize& size,
                           const std::string& program = "rsvg-convert");

}  // namespace plumora::pack
