// The content server's small texts: a bundle manifest and a stage's version
// file. Any bytes must parse without a crash, and what they give must agree
// with the text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/ContentFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  plumora::ManifestLines m = plumora::ReadManifest(text);
  if (m.hash && !m.hashText) std::abort();
  if (m.crc != 0 && !m.crcText) std::abort();
  auto version = plumora::ReadVersionFile(text);
  if (version && text.find("version:") == std::string_view::npos) std::abort();
  return 0;
}
