#pragma once
// The game's small text helpers, in one place: ASCII case folding (keys,
// schemes, header names; never the locale's rules, so "I" folds to "i" on
// every machine), hex digits and percent escapes.
//
// \threadsafety pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace plumora {

// A-Z to a-z; every other byte (UTF-8 included) is kept as it is.
std::string ToLower(std::string_view text);
// a-z to A-Z; every other byte is kept as it is.
std::string ToUpper(std::string_view text);
// Whether `text` starts with `lowerPrefix` ignoring the case of A-Z in `text`
// (`lowerPrefix` must be lower-case already).
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

// The hex digit for the low four bits of `value`.
char HexDigit(unsigned value, bool upperCase = false);
// 0..15 for a hex digit of either case; -1 for anything else.
int HexValue(char c);

// Escapes every byte that `keep` refuses as %XX with upper-case digits.
std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char));
// Decodes %XX escapes (either case; '+' stays '+').
// \returns nullopt for a broken escape (a '%' without two hex digits after it).
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace plumora
