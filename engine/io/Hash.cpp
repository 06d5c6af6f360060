/*
 * Turns bytes into 128-bit hashes, in one call for memory or through HashStream for data arriving
 * in pieces; both give the same value for the same bytes. HashFile feeds a file through such a
 * stream, and each XXH3 result passes through FromXxh, so stored bytes and hex text do not depend
 * on the machine's byte order.
 */
#include "engine/io/Hash.h"

#include <fstream>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "engine/core/Text.h"

namespace plumora {
namespace {

Hash128 FromXxh(XXH128_hash_t h) {
  XXH128_canonical_t canon;
  XXH128_canonicalFromHash(&canon, h);
  Hash128 out;
  for (std::size_t i = 0; i < 16; ++i) out.bytes[i] = canon.digest[i];
  return out;
}


}  // namespace

bool Hash128::IsZero() const {
  for (auto b : bytes)
    if (b != 0) return false;
  return true;
}

std::string Hash128::ToHex() const {
  std::string out(32, '0');
  for (std::size_t i = 0; i < 16; ++i) {
    out[2 * i] = HexDigit(bytes[i] >> 4);
    out[2 * i + 1] = HexDigit(bytes[i]);
  }
  return out;
}

std::optional<Hash128> Hash128::FromHex(std::string_view hex) {
  if (hex.size() != 32) return std::nullopt;
  Hash128 out;
  for (std::size_t i = 0; i < 16; ++i) {
    int hi = HexValue(hex[2 * i]);
    int lo = HexValue(hex[2 * i + 1]);
    // HexValue's negative result marks a character that is no hex digit; "a7" gives 10 * 16 + 7 =
    // 167.
    if (hi < 0 || lo < 0) return std::nullopt;
    out.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

Hash128 HashBytes(std::span<const std::uint8_t> data) {
  return FromXxh(XXH3_128bits(data.data(), data.size()));
}

Hash128 HashBytes(std::string_view data) { return FromXxh(XXH3_128bits(data.data(), data.size())); }

std::optional<Hash128> HashFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  HashStream stream;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail bit, yet its bytes still count: a
    // 70000-byte file gives 65536, then 4464. An empty file gives the hash of no bytes, not
    // nullopt.
    std::streamsize got = in.gcount();
    if (got > 0) stream.Update(buffer.data(), static_cast<std::size_t>(got));
  }
  // Reaching the end also ends the loop, so only bad() tells a read error from it.
  if (in.bad()) return std::nullopt;
  return stream.Digest();
}

std::uint32_t Crc32(std::string_view data) {
  return Crc32(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

HashStream::HashStream() : state_(XXH3_createState()) {
  XXH3_128bits_reset(static_cast<XXH3_state_t*>(state_));
}
HashStream::~HashStream() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }
void HashStream::Update(const void* data, std::size_t size) {
  XXH3_128bits_update(static_cast<XXH3_state_t*>(state_), data, size);
}
void HashStream::Reset() { XXH3_128bits_reset(static_cast<XXH3_state_t*>(state_)); }
// Leaves the state as it was, so more Update calls may follow.
Hash128 HashStream::Digest() const {
  return FromXxh(XXH3_128bits_digest(static_cast<XXH3_state_t*>(state_)));
}

}  // namespace plumora
