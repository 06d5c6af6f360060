#pragma once
// A decoded picture in memory: 8-bit RGBA, straight alpha, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plumora {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  bool Empty() const { return width <= 0 || height <= 0; }
  std::size_t ByteSize() const { return pixels.size(); }
  // Pointer to the RGBA of pixel (x, y); no bounds check.
  std::uint8_t* At(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* At(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  static Image Make(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return img;
  }
  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace plumora
