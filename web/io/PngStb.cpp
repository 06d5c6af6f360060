// The web side of Png.h: stb_image decodes, stb_image_write encodes. The
// header is read and the size limits applied before stb takes any memory, as
// the desktop side does with libpng.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

#include "engine/io/Png.h"

namespace plumora {
namespace {

// Turns PNG bytes into 8-bit, four-channel pixels and back. Decoding passes its checks in order,
// from signature to input length, and the first to fail supplies the error text. Only then does
// stb run, and its buffer is copied into the Image and freed. Encoding gathers stb's output in a
// vector through a callback, and an empty vector means failure.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool HasSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  auto* bytes = static_cast<const std::uint8_t*>(data);
  // Appending keeps the bytes in order whether stb delivers the file in one call or several.
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Result<Image> DecodePng(std::span<const std::uint8_t> data, const PngLimits& limits) {
  if (!HasSignature(data)) return Result<Image>::Fail("not a PNG file");
  std::uint32_t w = 0, h = 0;
  if (!ReadPngSize(data, w, h)) return Result<Image>::Fail("bad PNG: no header");
  if (w == 0 || h == 0 || w > limits.maxWidth || h > limits.maxHeight)
    return Result<Image>::Fail("picture size " + std::to_string(w) + "x" + std::to_string(h) +
                               " is outside the allowed " + std::to_string(limits.maxWidth) + "x" +
                               std::to_string(limits.maxHeight));
  // Four bytes a pixel, matching the 4 channels asked of stb below: 640x480 needs 1,228,800.
  const std::size_t bytes = std::size_t{w} * h * 4;
  if (bytes > limits.maxDecodedBytes)
    return Result<Image>::Fail("bad PNG: picture of " + std::to_string(w) + "x" + std::to_string(h) + " needs " +
                               std::to_string(bytes) + " bytes, more than the allowed " +
                               std::to_string(limits.maxDecodedBytes));
  // stb takes the length as an int, so a longer input would not survive the cast.
  if (data.size() > static_cast<std::size_t>(INT32_MAX)) return Result<Image>::Fail("bad PNG: too large");
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels, 4);
  if (!pixels) return Result<Image>::Fail(std::string("bad PNG: ") + stbi_failure_reason());
  // The copy below reads the byte count worked out from the header, so stb's buffer must have
  // exactly those dimensions.
  if (static_cast<std::uint32_t>(width) != w || static_cast<std::uint32_t>(height) != h) {
    stbi_image_free(pixels);
    return Result<Image>::Fail("bad PNG: unsupported pixel layout");
  }
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(pixels, pixels + bytes);
  stbi_image_free(pixels);
  return Result<Image>::Ok(std::move(image));
}

// Leaves width and height untouched when it returns false.
bool ReadPngSize(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height) {
  // Signature, IHDR length and type, then width and height (big-endian).
  if (data.size() < 24 || !HasSignature(data) || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return false;
  // Each byte is widened before its shift, so a high bit cannot land in an int's sign: 00 00 02 80
  // gives 640.
  auto be = [&](std::size_t at) {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) | (std::uint32_t{data[at + 2]} << 8) |
           std::uint32_t{data[at + 3]};
  };
  width = be(16);
  height = be(20);
  return true;
}

std::vector<std::uint8_t> EncodePng(const Image& image, int level) {
  std::vector<std::uint8_t> out;
  // stb trusts the dimensions and would read past a pixel buffer shorter than they imply.
  if (image.Empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) return out;
  // stb's level is a global: the web build encodes on its one thread.
  stbi_write_png_compression_level = level < 0 ? 0 : level > 9 ? 9 : level;
  if (!stbi_write_png_to_func(Append, &out, image.width, image.height, 4, image.pixels.data(), image.width * 4))
    out.clear();
  return out;
}

}  // namespace plumora
