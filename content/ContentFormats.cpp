/*
 * Reads the manifest and version texts that come with content bundles, and describes replies that
 * are neither. Input is cut into string views, and numbers go through one strict parser, so
 * malformed text ends in an empty optional or a zero instead of an exception. ReadManifest goes by
 * line position for the CRC and hash, but searches its lines for the size.
 */
#include "content/ContentFormats.h"

#include <charconv>
#include <vector>

namespace plumora {
namespace {

std::string_view Trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts a number only when it fills the whole trimmed text: "12" parses, while "12ab" and a
// value too large for T give nothing. The plus is removed by hand because from_chars does not
// accept one.
template <class T>
std::optional<T> ParseWhole(std::string_view s) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Returns at most `wanted` lines as views into text, which must outlive them. A '\r' stays on its
// line, and text ending in '\n' yields a final empty line if the limit allows.
std::vector<std::string_view> Lines(std::string_view text, std::size_t wanted) {
  std::vector<std::string_view> lines;
  while (lines.size() < wanted) {
    auto nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace

ManifestLines ReadManifest(std::string_view text) {
  ManifestLines out;
  auto lines = Lines(text, 6);
  if (lines.size() >= 2) {
    std::string_view line = lines[1];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find("CRC:") != std::string_view::npos) {
      out.isManifest = true;
      std::string_view rest = line.size() > 5 ? line.substr(5) : std::string_view();
      out.crcText = std::string(rest);
      // A sign is not part of an unsigned number.
      auto value = Trim(rest).starts_with('-') ? std::nullopt : ParseWhole<std::uint32_t>(rest);
      out.crc = value.value_or(0);
    }
  }
  for (std::string_view line : lines) {
    if (!line.starts_with("Size:")) continue;
    std::string_view rest = Trim(line.substr(5));
    // Signs are turned away here because ParseWhole would skip a plus. The first "Size:" line
    // decides, even when its number is unreadable.
    if (!rest.starts_with('-') && !rest.starts_with('+')) out.size = ParseWhole<std::uint64_t>(rest);
    break;
  }
  if (lines.size() >= 6) {
    std::string_view line = lines[5];
    if (line.find("Hash:") != std::string_view::npos) {
      auto colon = line.find(':');
      std::string_view piece = line.substr(colon + 1);
      piece = piece.substr(0, piece.find(':'));
      piece = Trim(piece);
      // Kept even when the hex does not parse, so that a caller can tell an unreadable hash from a
      // missing one.
      out.hashText = std::string(piece);
      out.hash = Hash128::FromHex(piece);
    }
  }
  return out;
}

std::string DescribeReply(std::string_view text) {
  static const char* digits = "0123456789abcdef";
  std::string out = std::to_string(text.size()) + " bytes";
  if (text.empty()) return out;
  out += " starting \"";
  // Unsigned, because a negative char would index outside digits below. A newline comes out as
  // \x0a.
  for (unsigned char c : text.substr(0, 48)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  out += text.size() > 48 ? "...\"" : "\"";
  return out;
}

std::optional<std::int32_t> ReadVersionFile(std::string_view text) {
  static constexpr std::string_view kMarker = "version:";
  if (text.find(kMarker) == std::string_view::npos) return std::nullopt;
  std::string rest;
  rest.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Markers are dropped in a single pass and the rest is joined: "version:7\n" leaves "7\n",
    // which parses as 7.
    if (text.substr(i, kMarker.size()) == kMarker) {
      i += kMarker.size();
    } else {
      rest.push_back(text[i++]);
    }
  }
  return ParseWhole<std::int32_t>(rest);
}

}  // namespace plumora
