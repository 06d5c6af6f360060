// The desktop side of ZipInflate: zlib's inflate with a negative window size
// (a raw stream, as zip entries hold it).
#include <zlib.h>

#include <limits>

#include "engine/io/ZipInflate.h"

namespace plumora {
namespace {

// A stream over `in`, writing to `out`; false when zlib cannot start or the
// sizes do not fit its counters (zip64 sizes are refused before this).
bool Start(z_stream& z, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint8_t& spare) {
  constexpr std::size_t kMax = std::numeric_limits<uInt>::max();
  if (in.size() > kMax || out.size() > kMax) return false;
  z = z_stream{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  // zlib refuses a null output pointer even with no room behind it.
  z.next_out = out.empty() ? &spare : out.data();
  z.avail_out = static_cast<uInt>(out.size());
  return true;
}

}  // namespace

bool InflateExact(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  z_stream z;
  std::uint8_t spare = 0;
  if (!Start(z, in, out, spare)) return false;
  int rc = inflate(&z, Z_FINISH);
  const bool full = z.avail_out == 0;
  if (rc != Z_STREAM_END && full) {
    // Full but not ended: the end-of-block code may still lie ahead, or more
    // data. One byte of room tells them apart.
    z.next_out = &spare;
    z.avail_out = 1;
    rc = inflate(&z, Z_FINISH);
    if (z.avail_out == 0) rc = Z_DATA_ERROR;  // longer than listed
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END && full;
}

std::size_t InflateHead(std::span<const std::uint8_t> in, std::uint64_t, std::span<std::uint8_t> out) {
  z_stream z;
  std::uint8_t spare = 0;
  if (out.empty() || !Start(z, in, out, spare)) return 0;
  int rc = inflate(&z, Z_SYNC_FLUSH);
  const std::size_t got = out.size() - z.avail_out;
  inflateEnd(&z);
  return rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR ? got : 0;
}

}  // namespace plumora
