// The web side of ZipInflate: stb's raw inflate, which writes into a buffer of
// fixed size and fails when the stream does not fit it.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/io/ZipInflate.h"

namespace plumora {

bool InflateExact(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (in.size() > INT32_MAX - 8 || out.size() > INT32_MAX - 1) return false;
  // stb 2.27 (Debian 12's) refuses a stream whose last codes lie in its
  // final two bytes; zero bytes after the end-of-block code are never read
  // as data, so the stream is handed over with some.
  std::vector<std::uint8_t> padded(in.begin(), in.end());
  padded.resize(padded.size() + 8, 0);
  // One byte of room past the listed size tells a longer entry from an exact one.
  std::vector<std::uint8_t> room(out.size() + 1);
  int got = stbi_zlib_decode_noheader_buffer(reinterpret_cast<char*>(room.data()), static_cast<int>(room.size()),
                                             reinterpret_cast<const char*>(padded.data()),
                                             static_cast<int>(padded.size()));
  if (got < 0 || static_cast<std::size_t>(got) != out.size()) return false;
  std::copy(room.begin(), room.begin() + got, out.begin());
  return true;
}

std::size_t InflateHead(std::span<const std::uint8_t> in, std::uint64_t size, std::span<std::uint8_t> out) {
  if (size > INT32_MAX - 1) return 0;
  // stb inflates into a fixed buffer or fails, so the whole entry is unpacked
  // and its head kept (picture headers are read once per bundle).
  std::vector<std::uint8_t> all(static_cast<std::size_t>(size));
  if (!InflateExact(in, all)) return 0;
  std::size_t n = std::min(out.size(), all.size());
  std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
  return n;
}

}  // namespace plumora
