#pragma once
// Content hashes: the bundle hash (XXH3-128 of the file's bytes, written as 32
// lower-case hex digits in canonical big-endian order) and the CRC-32 (zlib).
//
// \threadsafety pure functions; any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plumora {

// A 128-bit bundle hash. Zero means "unknown" (a manifest without a hash line).
struct Hash128 {
  std::array<std::uint8_t, 16> bytes{};  // canonical big-endian order

  bool IsZero() const;
  std::string ToHex() const;  // 32 lower-case hex digits
  // Accepts exactly 32 hex digits (either case). \returns nullopt otherwise.
  static std::optional<Hash128> FromHex(std::string_view hex);
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

Hash128 HashBytes(std::span<const std::uint8_t> data);
Hash128 HashBytes(std::string_view data);
// Streams the file. \returns nullopt when it cannot be read.
std::optional<Hash128> HashFile(const std::filesystem::path& file);

std::uint32_t Crc32(std::span<const std::uint8_t> data);
std::uint32_t Crc32(std::string_view data);

// Incremental XXH3-128, for hashing a download while it streams.
class HashStream {
 public:
  HashStream();
  ~HashStream();
  HashStream(const HashStream&) = delete;
  HashStream& operator=(const HashStream&) = delete;
  void Update(const void* data, std::size_t size);
  Hash128 Digest() const;
  // Starts over, as if nothing had been hashed.
  void Reset();

 private:
  void* state_;
};

}  // namespace plumora
