// PNG decoding of untrusted bytes: must fail cleanly or give a well-formed image.
#include <cstdlib>

#include "engine/io/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plumora::PngLimits limits;
  limits.maxDecodedBytes = 64u << 20;  // keep single inputs cheap
  auto image = plumora::DecodePng(std::span<const std::uint8_t>(data, size), limits);
  if (image) {
    const auto& img = image.value();
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4)
      std::abort();
    // Whatever decodes must encode and decode back to the same pixels.
    auto again = plumora::DecodePng(plumora::EncodePng(img), limits);
    if (!again || !(again.value() == img)) std::abort();
  }
  return 0;
}
