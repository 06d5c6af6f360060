#pragma once
// SVG pictures are turned into pixels by rsvg-convert (librsvg2-bin), started
// directly (no shell), one run per picture (it takes several files only for
// its page formats, not for PNG).

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Image.h"
#include "engine/io/Result.h"

namespace plumora::pack {

struct SvgSize {
  int width = 0;   // 0: the SVG's own size
  int height = 0;
};

// The command line RasterizeSvg runs (program first), PNG to standard output.
std::vector<std::string> RasterizerArguments(const std::filesystem::path& svg, const SvgSize& size,
                                             const std::string& program);

// Runs `program --version` once: a rasteriser that is missing or cannot run
// is said once for the whole tree, not once per picture.
// \returns why it cannot be used, or nothing when it answers.
std::optional<std::string> CheckRasterizer(const std::string& program);

// `program` is the rsvg-convert to run (looked up in PATH when it has no slash).
// `written`, when given, receives the PNG file as the rasteriser wrote it.
Result<Image> RasterizeSvg(const std::filesystem::path& svg, const SvgSize& size,
                           const std::string& program = "rsvg-convert",
                           std::vector<std::uint8_t>* written = nullptr);

}  // namespace plumora::pack
