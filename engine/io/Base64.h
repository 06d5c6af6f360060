#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks): how the
// player-made covers sit in the preferences store.
//
// Decoding is strict, because the text comes from a file anyone can edit:
// only the 64 letters of the alphabet, a length that is a multiple of four,
// at most two "=" and only at the very end, and unused bits of the last
// letter zero (so every byte string has exactly one accepted text).
//
// \threadsafety pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plumora {

std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// \returns the bytes, or nothing when `text` is not strict standard Base64.
// The empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace plumora
