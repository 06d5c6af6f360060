#pragma once
// The size an SVG picture will rasterise at, read from its root element
// before any rasteriser runs, so a picture declared far larger than the game
// accepts (a 12000 x 24000 drawing takes the rasteriser seconds and a
// gigabyte) is refused at once.
//
// \threadsafety pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/pack/SvgRasterizer.h"

namespace plumora::pack {

struct PixelSize {
  double width = 0;
  double height = 0;
};

// The root <svg> element's width and height in pixels (at 96 per inch, as
// rsvg-convert draws), taken from its width and height attributes or, where
// those are missing or relative, from its viewBox. Nothing when the text
// has no root element or says no size.
std::optional<PixelSize> DeclaredSvgSize(std::string_view svg);

// The size rsvg-convert writes for a picture of `declared` size when asked
// for `asked` (RasterizerArguments: one side scales the other; both keep the
// aspect ratio inside that box).
PixelSize RasterSize(const PixelSize& declared, const SvgSize& asked);

}  // namespace plumora::pack
