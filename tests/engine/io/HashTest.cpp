/*
 * Pins the hash and CRC functions to fixed results and checks that the streamed and hex forms
 * agree with them.
 */
#include "engine/io/Hash.h"

#include <gtest/gtest.h>

namespace plumora {
namespace {

TEST(Hash, KnownValuesInCanonicalForm) {
  EXPECT_EQ(HashBytes(std::string_view("abc")).ToHex(), "06b05ab6733a618578af5f94892f3950");
  EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);
}

TEST(Hash, StreamingMatchesOneShot) {
  std::string data(100000, 'x');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
  HashStream s;
  // 100000 is no multiple of 777, so 128 full pieces are followed by one of 544 bytes.
  for (std::size_t i = 0; i < data.size(); i += 777) s.Update(data.data() + i, std::min<std::size_t>(777, data.size() - i));
  EXPECT_EQ(s.Digest(), HashBytes(data));
}

TEST(Hash, HexRoundTripAndRejects) {
  auto h = HashBytes(std::string_view("abc"));
  EXPECT_EQ(Hash128::FromHex(h.ToHex()), h);
  // Upper-case digits are accepted, though ToHex writes lower case.
  EXPECT_EQ(Hash128::FromHex("06B05AB6733A618578AF5F94892F3950"), h);
  // Empty, one digit short, one too long, and the right length with a non-hex letter.
  for (const char* bad : {"", "06b05ab6733a618578af5f94892f395", "06b05ab6733a618578af5f94892f3950a",
                          "g6b05ab6733a618578af5f94892f3950"})
    EXPECT_FALSE(Hash128::FromHex(bad).has_value()) << bad;
  EXPECT_TRUE(Hash128{}.IsZero());
  EXPECT_FALSE(h.IsZero());
}

}  // namespace
}  // namespace plumora
