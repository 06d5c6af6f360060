/*
 * Checks the text helpers against tables of inputs, with the weight on edges: characters just
 * outside a range, cut-off escapes, numbers with stray characters, and file names that hold
 * separators or dots.
 */
#include <gtest/gtest.h>

#include "engine/core/Text.h"

namespace plumora {
namespace {

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ToLower("Stage_01 PLAY"), "stage_01 play");
  EXPECT_EQ(ToUpper("content_address"), "CONTENT_ADDRESS");
  // Bytes of other scripts pass unchanged (the locale's rules would turn "I" into a dotless i somewhere).
  EXPECT_EQ(ToLower("\xC3\x84pfel[@]"), "\xC3\x84pfel[@]");
  // '`' and '{' sit just outside a-z, as '@' and '[' above sit just outside A-Z, so a range one
  // too wide would change them.
  EXPECT_EQ(ToUpper("\xC3\xA4{`}"), "\xC3\xA4{`}");
  EXPECT_TRUE(StartsWithNoCase("HTTPS://a", "https:"));
  EXPECT_FALSE(StartsWithNoCase("http", "https:"));
  EXPECT_FALSE(StartsWithNoCase("ftp://x", "https:"));
}

TEST(Text, HexDigitsBothWays) {
  // Only the low four bits count: 0x1f gives 'f'.
  EXPECT_EQ(std::string({HexDigit(0), HexDigit(9), HexDigit(10), HexDigit(15), HexDigit(0x1f)}), "09aff");
  EXPECT_EQ(HexDigit(11, true), 'B');
  // '/' and ':' are the neighbours of the digits, '@' comes just before 'A', and 'g' and 'G' just
  // after the last hex letter.
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}};
  for (auto c : cases) EXPECT_EQ(HexValue(c.c), c.value) << c.c;
}

TEST(Text, PercentEscapes) {
  auto alnum = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  EXPECT_EQ(PercentEncode("a b/\xFFz", alnum), "a%20b%2F%FFz");
  // Lower-case hex is accepted, and '+' stays a plus sign and does not become a space.
  EXPECT_EQ(PercentDecode("a%20b%2f%FFz+"), std::optional<std::string>("a b/\xFFz+"));
  EXPECT_EQ(PercentDecode("%41"), std::optional<std::string>("A"));
  for (const char* broken : {"%", "%4", "a%4", "%zz", "%4g"}) EXPECT_EQ(PercentDecode(broken), std::nullopt) << broken;
}

TEST(Text, DecimalsReadWholeOrNotAtAll) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12", true, 12},   {"-0.5", true, -0.5}, {"1e3", true, 1000}, {".25", true, 0.25}, {"3.", true, 3},
      {"", false, 0},     {"+1", false, 0},     {" 1", false, 0},    {"1 ", false, 0},    {"1,5", false, 0},
      {"0x10", false, 0}, {"1e", false, 0},     {"abc", false, 0},   {"2s", false, 0},
  };
  for (const auto& c : cases) {
    // A marker no case parses to: finding it unchanged shows that a failed parse leaves the output
    // alone.
    double out = -7;
    EXPECT_EQ(ParseDecimal(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : -7) << c.text;
  }
}

TEST(Text, FileNamesFromOutsideText) {
  struct Case {
    const char* text;
    const char* kept;  // KeepNameCharacters
    const char* safe;  // SafeFileName
  };
  // One helper drops what it does not allow, the other puts one '_' for each byte: the two-byte
  // letter in the "Caf" case gives two, and the '_' after it makes three. Dots inside a name stay,
  // but a leading one is replaced, and an empty name becomes "_".
  const Case cases[] = {
      {"forest", "forest", "forest"},
      {"my/../stage 2", "mystage2", "my_.._stage_2"},
      {"..", "", "__"},
      {".hidden.png", "hiddenpng", "_hidden.png"},
      {"Caf\xC3\xA9_Night-1", "Caf_Night-1", "Caf___Night-1"},
      {"", "", "_"},
      {"a\\b:c*d", "abcd", "a_b_c_d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepNameCharacters(c.text), c.kept) << c.text;
    EXPECT_EQ(SafeFileName(c.text), c.safe) << c.text;
  }
}

}  // namespace
}  // namespace plumora
