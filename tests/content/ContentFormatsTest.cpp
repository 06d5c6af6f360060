/*
 * Table tests for the two text parsers, ReadManifest and ReadVersionFile. Both cover line ends,
 * missing markers and numbers that are malformed or out of range.
 */
#include "content/ContentFormats.h"

#include <gtest/gtest.h>

namespace plumora {
namespace {

TEST(ContentFormats, ManifestLinesTwoAndSix) {
  const std::string hash = "06b05ab6733a618578af5f94892f3950";
  struct Case {
    const char* what;
    std::string text;
    // Tells a missing CRC line (nullopt) from an unreadable one (the raw text is kept); crc is 0
    // in both cases.
    std::optional<std::string> crcText;
    std::uint32_t crc;
    std::optional<std::string> hashText;
    bool hashValid;
  };
  const Case cases[] = {
      {"the packer's form", "ManifestFileVersion: 0\nCRC: 3735928559\nHashes:\n  AssetFileHash:\n    serializedVersion: 2\n    Hash: " + hash + "\n",
       "3735928559", 3735928559u, hash, true},
      {"windows line ends", "v\r\nCRC: 12\r\nx\r\nx\r\nx\r\nHash: " + hash + "\r\n", "12", 12u, hash, true},
      {"crc not a number reads 0", "v\nCRC: 12abc\nx\nx\nx\nHash: " + hash, "12abc", 0u, hash, true},
      {"negative crc reads 0", "v\nCRC: -5\n", "-5", 0u, std::nullopt, false},
      {"crc beyond 32 bits reads 0", "v\nCRC: 4294967296\n", "4294967296", 0u, std::nullopt, false},
      {"markers elsewhere do not count", "CRC: 1\nnothing\nx\nx\nx\nx\nHash: " + hash, std::nullopt, 0u, std::nullopt, false},
      {"fewer than six lines", "v\nCRC: 7", "7", 7u, std::nullopt, false},
      {"empty text", "", std::nullopt, 0u, std::nullopt, false},
      {"hash is the second piece", "v\nCRC: 1\nx\nx\nx\nHash:" + hash + ":extra", "1", 1u, hash, true},
      {"bad hash text", "v\nCRC: 1\nx\nx\nx\nHash: xyz", "1", 1u, std::string("xyz"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManifestLines m = ReadManifest(c.text);
    EXPECT_EQ(m.crcText, c.crcText);
    EXPECT_EQ(m.crc, c.crc);
    EXPECT_EQ(m.hashText, c.hashText);
    EXPECT_EQ(m.hash.has_value(), c.hashValid);
    if (c.hashValid) EXPECT_EQ(m.hash->ToHex(), hash);
  }
}

TEST(ContentFormats, VersionFile) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> version;
  };
  // Unlike the manifest's crc, an unreadable version is nullopt, not 0, and a negative one is
  // accepted. Surrounding blanks are ignored, but "3x" and a value past 32 bits are refused.
  const Case cases[] = {
      {"version:12", 12},         {"version:7\n", 7},           {"  version: 42 \r\n", 42},
      {"version:version:3", 3},   {"ver:3", std::nullopt},      {"version:", std::nullopt},
      {"version:3x", std::nullopt}, {"version:99999999999", std::nullopt}, {"version:-2", -2},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadVersionFile(c.text), c.version) << '"' << c.text << '"';
}

}  // namespace
}  // namespace plumora
