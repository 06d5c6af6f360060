// The web build reads bundles and pictures with its own code (stb's inflate
// and PNG decoder, a zip reader of its own); it must read exactly what the
// desktop reads. Every packed demo bundle is read by both sides, entry by
// entry and picture by picture, and damaged archives fail on both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/Png.h"
#include "engine/io/ZipArchive.h"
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
std::vector<webside::Entry> DesktopEntries(const std::vector<std::uint8_t>& archive, std::string& error) {
  std::vector<webside::Entry> entries;
  auto zip = ZipArchive::OpenMemory(archive);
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
    std::vector<std::uint8_t> archive = ReadAll(item.path());
    if (!IsZip(archive)) continue;
    ++bundles;
    std::string desktopError, webError;
    std::vector<webside::Entry> desktop = DesktopEntries(archive, desktopError);
    std::vector<webside::Entry> web;
    ASSERT_TRUE(desktopError.empty()) << item.path() << ": " << desktopError;
    ASSERT_TRUE(webside::ReadArchive(archive, web, webError)) << item.path() << ": " << webError;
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

// A small archive of one deflated record, as the packer writes them.
std::vector<std::uint8_t> OneRecordBundle() {
  for (const auto& item : std::filesystem::recursive_directory_iterator(PLUMORA_DEMO_SERVED_DIR)) {
    if (!item.is_regular_file() || item.path().filename() != "gamesetting") continue;
    return ReadAll(item.path());
  }
  return {};
}

TEST(WebSide, DamagedArchivesFailOnBothSides) {
  const std::vector<std::uint8_t> good = OneRecordBundle();
  ASSERT_TRUE(IsZip(good));
  std::string error;
  std::vector<webside::Entry> entries;
  ASSERT_TRUE(webside::ReadArchive(good, entries, error));
  // Where the first entry's data starts: after its local header, name and extra field.
  const std::size_t name = good[26] | good[27] << 8, extra = good[28] | good[29] << 8;
  const std::size_t data = 30 + name + extra;

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool opens;  // else: the first entry reads as damaged
  };
  std::vector<Case> cases;
  auto flipped = good;
  flipped[data + 3] ^= 0x5A;
  cases.push_back({"a byte of the first entry's data changed", flipped, true});
  cases.push_back({"cut in the middle", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), false});
  cases.push_back({"not an archive", std::vector<std::uint8_t>(200, 'x'), false});
  for (const Case& c : cases) {
    std::string webError, desktopError;
    std::vector<webside::Entry> web;
    const bool webOpened = webside::ReadArchive(c.bytes, web, webError);
    std::vector<webside::Entry> desktop = DesktopEntries(c.bytes, desktopError);
    if (!c.opens) {
      EXPECT_FALSE(webOpened) << c.what;
      EXPECT_FALSE(desktopError.empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(webOpened) << c.what << ": " << webError;
    ASSERT_FALSE(web.empty());
    EXPECT_EQ(web[0].error.rfind("damaged", 0), 0u) << c.what << ": " << web[0].error;
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop[0].error.rfind("damaged", 0), 0u) << c.what << ": " << desktop[0].error;
  }
  // No bytes at all: libzip takes them for an archive without entries, the web
  // side for no archive; either way there is nothing to read.
  std::string webError, desktopError;
  std::vector<webside::Entry> web;
  EXPECT_FALSE(webside::ReadArchive({}, web, webError));
  EXPECT_TRUE(DesktopEntries({}, desktopError).empty());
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
