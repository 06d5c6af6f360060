/*
 * Folds, escapes, filters and parses text, using fixed ASCII ranges for its character tests.
 * HexDigit and HexValue do the digit work for PercentEncode and PercentDecode, while
 * FileNameCharacter decides what both file-name functions keep.
 */
#include "engine/core/Text.h"

#include <cstdlib>
#include <string>

namespace plumora {

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

char HexDigit(unsigned value, bool upperCase) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  // The mask keeps the index inside the table for any value, so callers may pass a whole byte.
  return (upperCase ? kUpper : kLower)[value & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char)) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keep(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // For '/', which is 0x2F, the shift gives 2 and the mask in HexDigit leaves F, making "%2F".
      out.push_back(HexDigit(c >> 4, true));
      out.push_back(HexDigit(c, true));
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" fails here, since 0 + 2 reaches its size of 2.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexValue(text[i + 1]);
    int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

namespace {

bool FileNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string KeepNameCharacters(std::string_view text) {
  std::string out;
  for (char c : text)
    if (FileNameCharacter(c)) out += c;
  return out;
}

std::string SafeFileName(std::string_view name) {
  std::string out;
  bool leading = true;
  for (char c : name) {
    // A dot is kept only after some other character, so "..a.b" becomes "__a.b". The test works on
    // bytes, so a multi-byte UTF-8 character turns into several underscores.
    bool keep = FileNameCharacter(c) || (c == '.' && !leading);
    out += keep ? c : '_';
    leading = leading && c == '.';
  }
  if (out.empty()) out = "_";
  return out;
}

bool ParseDecimal(std::string_view text, double& out) {
  // strtod would accept leading white space, a plus sign and hexadecimal, so these are refused
  // beforehand.
  if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\r\f\vxX") != std::string_view::npos)
    return false;
  const std::string copy(text);  // strtod needs the end marked
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  // Parsing must reach the end of the copy: "12ab" stops after "12" and fails before out is
  // written.
  if (end != copy.c_str() + copy.size()) return false;
  out = value;
  return true;
}

}  // namespace plumora
