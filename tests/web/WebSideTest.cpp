// Both builds read zips with one reader (engine/io/ZipArchive.cpp); what
// differs is below it: the web build inflates with stb and checks CRCs with a
// table of its own, and decodes pictures with stb. It must read exactly what
// the desktop reads: every packed demo bundle is read through both sides,
// entry by entry and picture by picture, and broken deflate streams fail in
// both inflaters.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "engine/io/Png.h"
#include "engine/io/ZipArchive.h"
#include "engine/io/ZipInflate.h"
#include "tests/testkit/RawDeflate.h"
#include "tests/web/WebSide.h"

namespace plumora {
namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsZip(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4;
}

bool IsPng(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t w = 0, h = 0;
  return ReadPngSize(bytes, w, h);
}

// Every entry as the desktop reads it.
std::vector<webside::Entry> DesktopEntries(const std::filesystem::path& archive, std::string& error) {
  std::vector<webside::Entry> entries;
  auto zip = ZipArchive::Open(archive);
  if (!zip) {
    error = zip.error();
    return entries;
  }
  for (std::int64_t i = 0; i < (*zip)->Count(); ++i) {
    ZipEntryInfo info;
    webside::Entry entry;
    if ((*zip)->Stat(static_cast<std::uint64_t>(i), info)) {
      entry.bytes.resize(static_cast<std::size_t>(info.size));
      entry.error = (*zip)->Read(static_cast<std::uint64_t>(i), entry.bytes);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

TEST(WebSide, EveryDemoBundleEntryAndPictureReadsAsOnTheDesktop) {
  int bundles = 0, pictures = 0, deflated = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(PLUMORA_DEMO_SERVED_DIR)) {
    if (!item.is_regular_file()) continue;
    if (!IsZip(ReadAll(item.path()))) continue;
    ++bundles;
    std::string desktopError, webError;
    std::vector<webside::Entry> desktop = DesktopEntries(item.path(), desktopError);
    std::vector<webside::Entry> web;
    ASSERT_TRUE(desktopError.empty()) << item.path() << ": " << desktopError;
    ASSERT_TRUE(webside::ReadArchive(item.path(), web, webError)) << item.path() << ": " << webError;
    ASSERT_EQ(web.size(), desktop.size()) << item.path();
    for (std::size_t i = 0; i < web.size(); ++i) {
      ASSERT_EQ(web[i].error, "") << item.path() << " entry " << i;
      ASSERT_EQ(desktop[i].error, "") << item.path() << " entry " << i;
      ASSERT_EQ(web[i].bytes, desktop[i].bytes) << item.path() << " entry " << i;
      if (!IsPng(web[i].bytes)) {
        ++deflated;  // the bundles deflate their records and store their pictures
        continue;
      }
      ++pictures;
      auto mine = DecodePng(desktop[i].bytes);
      webside::Picture theirs = webside::DecodePng(web[i].bytes, 8192, 8192);
      ASSERT_TRUE(mine) << item.path() << " entry " << i << ": " << mine.error();
      ASSERT_EQ(theirs.error, "") << item.path() << " entry " << i;
      ASSERT_EQ(theirs.width, mine->width);
      ASSERT_EQ(theirs.height, mine->height);
      ASSERT_TRUE(theirs.pixels == mine->pixels) << item.path() << " entry " << i << ": pixels differ";
    }
  }
  // The demo content is all there, with entries of both kinds.
  EXPECT_GT(bundles, 50);
  EXPECT_GT(pictures, 200);
  EXPECT_GT(deflated, 50);
}


// The two inflaters agree on what is whole: a stream unpacks only to its own
// length, and a cut or broken one fails, in zlib and in stb alike.
TEST(WebSide, BothInflatersRefuseStreamsThatAreNotWhole) {
  std::vector<std::uint8_t> text;
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<std::uint8_t>("records/Front.json "[i % 19] + i / 700));
  const std::vector<std::uint8_t> packed = testkit::RawDeflate(text);
  auto cut = packed;
  cut.resize(packed.size() / 2);
  auto broken = packed;
  broken[0] |= 0x06;  // block type 3, which deflate does not have

  struct Case {
    const char* what;
    std::vector<std::uint8_t> in;
    std::size_t room;
    bool whole;
  };
  const Case cases[] = {
      {"exact", packed, text.size(), true},
      {"unpacks longer than listed", packed, text.size() - 1, false},
      {"unpacks shorter than listed", packed, text.size() + 1, false},
      {"cut in the middle", cut, text.size(), false},
      {"a reserved block type", broken, text.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> desktop(c.room), web(c.room);
    EXPECT_EQ(InflateExact(c.in, desktop), c.whole);
    EXPECT_EQ(webside::InflateExact(c.in, web), c.whole);
    if (c.whole) {
      EXPECT_TRUE(desktop == text);
      EXPECT_TRUE(web == text);
    }
  }

  // The head of a stream, which the bundle reads for a picture's size.
  std::vector<std::uint8_t> desktopHead(24), webHead(24);
  EXPECT_EQ(InflateHead(packed, text.size(), desktopHead), 24u);
  EXPECT_EQ(webside::InflateHead(packed, text.size(), webHead), 24u);
  EXPECT_TRUE(desktopHead == std::vector<std::uint8_t>(text.begin(), text.begin() + 24));
  EXPECT_TRUE(webHead == desktopHead);
  EXPECT_EQ(InflateHead(broken, text.size(), desktopHead), 0u);
  EXPECT_EQ(webside::InflateHead(broken, text.size(), webHead), 0u);
}

// A damaged entry fails on both sides: the web's CRC table finds what zlib's CRC finds.
TEST(WebSide, ADamagedEntryFailsOnBothSides) {
  std::filesystem::path good;
  for (const auto& item : std::filesystem::recursive_directory_iterator(PLUMORA_DEMO_SERVED_DIR))
    if (item.is_regular_file() && item.path().filename() == "gamesetting") good = item.path();
  std::vector<std::uint8_t> bytes = ReadAll(good);
  ASSERT_TRUE(IsZip(bytes)) << good;
  // A byte of the first entry's data, after its local header, name and extra field.
  const std::size_t name = bytes[26] | bytes[27] << 8, extra = bytes[28] | bytes[29] << 8;
  bytes[30 + name + extra + 3] ^= 0x5A;
  const auto damaged = std::filesystem::path(testing::TempDir()) / "web_side_damaged.zip";
  std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));

  std::string webError, desktopError;
  std::vector<webside::Entry> web;
  ASSERT_TRUE(webside::ReadArchive(damaged, web, webError)) << webError;
  std::vector<webside::Entry> desktop = DesktopEntries(damaged, desktopError);
  ASSERT_FALSE(web.empty());
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(web[0].error.rfind("damaged", 0), 0u) << web[0].error;
  EXPECT_EQ(desktop[0].error.rfind("damaged", 0), 0u) << desktop[0].error;
  std::filesystem::remove(damaged);
}

TEST(WebSide, PicturesRoundTripAndHostileSizesAreRefusedBeforeDecoding) {
  webside::Picture picture;
  picture.width = 7;
  picture.height = 3;
  for (int i = 0; i < 7 * 3; ++i)
    picture.pixels.insert(picture.pixels.end(), {std::uint8_t(i * 11), std::uint8_t(255 - i), std::uint8_t(i * 3), std::uint8_t(i * 12)});
  std::vector<std::uint8_t> png = webside::EncodePng(picture);
  auto back = DecodePng(png);  // the desktop's libpng reads what stb wrote
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->width, 7);
  EXPECT_TRUE(back->pixels == picture.pixels);

  webside::Picture refused = webside::DecodePng(png, 6, 8192);
  EXPECT_EQ(refused.error, "picture size 7x3 is outside the allowed 6x8192");
  auto headerOnly = png;
  headerOnly.resize(33);  // a header that promises pixels the file does not have
  EXPECT_NE(webside::DecodePng(headerOnly, 8192, 8192).error, "");
  EXPECT_EQ(webside::DecodePng({1, 2, 3}, 8192, 8192).error, "not a PNG file");
}

}  // namespace
}  // namespace plumora
