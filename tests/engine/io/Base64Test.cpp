#include <gtest/gtest.h>

#include "engine/io/Base64.h"

namespace plumora {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64Test, RoundTripsTheStandardVectors) {
  // RFC 4648 section 10.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(EncodeBase64(Bytes(plain)), encoded);
    auto back = DecodeBase64(encoded);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, Bytes(plain));
  }
  // Every byte value, through both letters 62 and 63.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  std::string text = EncodeBase64(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(DecodeBase64(text), all);
}

TEST(Base64Test, RefusesEverythingButStrictStandardText) {
  const char* cases[] = {
      "Zg",          // no padding
      "Zg=",         // short padding
      "Zg===",       // too much padding
      "=Zg=",        // padding first
      "Zg==Zm8=",    // padding inside
      "Zm9v\n",      // a line break
      "Zm 9",        // a space
      "Zm9-",        // the URL-safe alphabet
      "Zm9_",
      "Zh==",        // unused bits set ("Zg==" is the one spelling of "f")
      "Zm9=",        // unused bits set ("Zm8=" is "fo")
      "====",
      "A===",
      "hello",
      "\xc3\xa9\xc3\xa9",  // non-ASCII letters
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DecodeBase64(text).has_value());
  }
  EXPECT_FALSE(DecodeBase64(std::string_view("Zm\0v", 4)).has_value()) << "an embedded NUL";
}

}  // namespace
}  // namespace plumora
