#pragma once
// The game's small text helpers, in one place: ASCII case folding (keys,
// schemes, header names; never the locale's rules, so "I" folds to "i" on
// every machine), hex digits, percent escapes and safe file names.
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

// Reads all of `text` as a decimal number ("12", "-0.5", "1e3"), as
// std::from_chars reads it: no leading space or "+", no hexadecimal.
// \returns false, leaving `out` alone, when some of it is not part of the number.
// (The web build's standard library has only the integer from_chars.)
bool ParseDecimal(std::string_view text, double& out);
// Decodes %XX escapes (either case; '+' stays '+').
// \returns nullopt for a broken escape (a '%' without two hex digits after it).
std::optional<std::string> PercentDecode(std::string_view text);

// File names from text the game does not control (stage names from the
// content server, the product name from the settings):
// Only the ASCII letters, digits, '-' and '_' of `text`, in order; everything
// else is left out ("my/../stage 2" gives "mystage2").
std::string KeepNameCharacters(std::string_view text);
// A name that stays inside the folder it is written to: every character but
// ASCII letters, digits, '-', '_' and '.' becomes '_', leading dots become '_'
// (no hidden files, no "." or ".."), and an empty name becomes "_".
std::string SafeFileName(std::string_view name);

}  // namespace plumora
