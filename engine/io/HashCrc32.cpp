// Crc32 on the desktop: zlib's (the web build has its own, web/io/Crc32Table.cpp).
#include <zlib.h>

#include <algorithm>

#include "engine/io/Hash.h"

namespace plumora {

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t offset = 0;
  while (offset < data.size()) {
    uInt chunk = static_cast<uInt>(std::min<std::size_t>(data.size() - offset, 1u << 30));
    crc = crc32(crc, data.data() + offset, chunk);
    offset += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace plumora
