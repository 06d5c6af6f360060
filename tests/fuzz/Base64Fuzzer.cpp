// The strict Base64 decoder (saved covers). Whatever it accepts must encode
// back to exactly the same text, and any encoding must decode back.
#include <cstdlib>
#include <string_view>

#include "engine/io/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = plumora::DecodeBase64(text))
    if (plumora::EncodeBase64(*bytes) != text) std::abort();
  auto encoded = plumora::EncodeBase64(std::span<const std::uint8_t>(data, size));
  auto back = plumora::DecodeBase64(encoded);
  if (!back || back->size() != size || !std::equal(back->begin(), back->end(), data)) std::abort();
  return 0;
}
