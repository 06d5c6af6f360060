/*
 * Converts bytes to Base64 text and back, using one alphabet and a reverse table derived from it
 * at compile time. Both directions pack three bytes, or four 6-bit letters, into a 24-bit value
 * with the first byte highest. Only the last group may be shorter, and it takes its own path each
 * way.
 */
#include "engine/io/Base64.h"

#include <array>

namespace plumora {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeTable() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kValue = MakeTable();

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One leftover byte fills 8 of the 12 bits that two letters carry, and the rest are zero: 0xFF
  // gives 63 and 48, so "/w==".
  if (rest == 1) {
    std::uint32_t v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    // Padding shortens only the last group. "/w==" has two letters and v = 0xFF0000, one byte;
    // "/x==" gives 0xFF1000, whose stray bit is refused below.
    std::size_t letters = last ? 4 - padding : 4;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int d = 0;
      if (k < letters) {
        // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes where char is
        // signed.
        d = kValue[static_cast<unsigned char>(text[i + k])];
        if (d < 0) return std::nullopt;  // includes a "=" anywhere but the end
      }
      v = (v << 6) | static_cast<std::uint32_t>(d);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (letters >= 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (letters == 4) out.push_back(static_cast<std::uint8_t>(v));
    // Bits the padding leaves unused must be zero.
    if (letters == 2 && (v & 0xffff) != 0) return std::nullopt;
    if (letters == 3 && (v & 0xff) != 0) return std::nullopt;
  }
  return out;
}

}  // namespace plumora
