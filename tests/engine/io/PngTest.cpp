/*
 * Checks PNG encoding, decoding and header reading, largely on pictures assembled byte by byte.
 * Put32 and Chunk build the pieces, MakePng joins them into a file, and the tests pass that to
 * DecodePng or ReadPngSize. MakePng computes matching lengths, checksums and compression whatever
 * header it is given, so a picture straight from it is refused for its header or pixel data and
 * not for a broken wrapper.
 */
#include "engine/io/Png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace plumora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the most significant byte first, as PNG requires: 0x01020304 becomes 1, 2, 3, 4. The
// shift must be signed, or the loop would not end.
void Put32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so these two are joined before it is
  // computed.
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG made by hand, so tests can state any header (including hostile ones).
Bytes MakePng(std::uint32_t w, std::uint32_t h, int depth, int colorType, const Bytes& rawRows,
              const Bytes& plte = {}, const Bytes& trns = {}) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  Put32(ihdr, w);
  Put32(ihdr, h);
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  if (!plte.empty()) Chunk(out, "PLTE", plte);
  if (!trns.empty()) Chunk(out, "tRNS", trns);
  // compress takes the buffer's capacity in size and leaves the written length there, so z must be
  // cut to it before it becomes the IDAT data.
  uLongf size = compressBound(static_cast<uLong>(rawRows.size()));
  Bytes z(size);
  compress(z.data(), &size, rawRows.data(), static_cast<uLong>(rawRows.size()));
  z.resize(size);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

TEST(Png, EncodeThenDecodeGivesTheSamePixels) {
  Image img = Image::Make(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      auto* p = img.At(x, y);
      p[0] = static_cast<std::uint8_t>(x * 50);
      p[1] = static_cast<std::uint8_t>(y * 80);
      p[2] = 7;
      p[3] = static_cast<std::uint8_t>(255 - x * 40);
    }
  Bytes png = EncodePng(img);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(EncodePng(img), png) << "encoding must be reproducible";
  auto back = DecodePng(png);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, img);
}

TEST(Png, OtherFormatsAreConvertedToRgba) {
  // 8-bit grey, 2 x 1: 0 and 200; opaque after conversion.
  auto grey = DecodePng(MakePng(2, 1, 8, 0, {0, 0, 200}));
  // Each raw row begins with a filter byte: {0, 0, 200} is filter 0 and two grey samples.
  ASSERT_TRUE(grey) << grey.error();
  EXPECT_EQ(grey->pixels, (Bytes{0, 0, 0, 255, 200, 200, 200, 255}));

  // Palette with a transparent first entry.
  auto pal = DecodePng(MakePng(2, 1, 8, 3, {0, 0, 1}, {10, 20, 30, 40, 50, 60}, {0}));
  // The tRNS data has one alpha for two palette entries; the entry without one comes out opaque.
  ASSERT_TRUE(pal) << pal.error();
  EXPECT_EQ(pal->pixels, (Bytes{10, 20, 30, 0, 40, 50, 60, 255}));

  // 16-bit RGB is reduced to 8 bits per channel.
  auto deep = DecodePng(MakePng(1, 1, 16, 2, {0, 0x12, 0x34, 0x56, 0x78, 0xff, 0xff}));
  ASSERT_TRUE(deep) << deep.error();
  EXPECT_EQ(deep->pixels, (Bytes{0x12, 0x56, 0xff, 255}));
}

TEST(Png, HostileOrBrokenDataFailsWithAReason) {
  Bytes good = MakePng(2, 2, 8, 6, Bytes(2 * (1 + 8), 0));
  Bytes badCrc = good;
  // 8 signature bytes, 4 of length, 4 of type and 13 of data put the CRC at offset 29.
  badCrc[29] ^= 0xff;  // inside the IHDR CRC
  // Takes off the 12-byte IEND chunk and the last 8 bytes of IDAT: its CRC and 4 bytes of data.
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size()) - 20);

  struct Case {
    const char* what;
    Bytes data;
    PngLimits limits;
    std::string expected;
  };
  PngLimits small;
  small.maxDecodedBytes = 15;  // a 2x2 picture needs 16
  const Case cases[] = {
      {"empty", {}, {}, "not a PNG"},
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, {}, "not a PNG"},
      {"huge header", MakePng(100000, 100000, 8, 6, {0}), {}, "100000x100000 is outside the allowed 8192x8192"},
      {"wider than allowed", MakePng(8193, 1, 8, 6, Bytes(1 + 8193 * 4, 0)), {}, "outside the allowed"},
      {"zero size", MakePng(0, 5, 8, 6, {0}), {}, "bad PNG"},
      {"over the byte budget", good, small, "needs 16 bytes"},
      {"bad CRC", badCrc, {}, "bad PNG"},
      {"truncated", truncated, {}, "bad PNG"},
      {"bad bit depth", MakePng(1, 1, 7, 6, {0, 0, 0, 0, 0}), {}, "bad PNG"},
      {"too little pixel data", MakePng(4, 4, 8, 6, {0, 1, 2}), {}, "bad PNG"},
  };
  for (const auto& c : cases) {
    auto r = DecodePng(c.data, c.limits);
    EXPECT_FALSE(r) << c.what;
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.what << ": " << r.error();
  }
}

TEST(Png, SizeIsReadFromTheHeaderAlone) {
  std::uint32_t w = 0, h = 0;
  // The width is above the 8192 that DecodePng allows by default and there are no pixel bytes, yet
  // the size must still be read.
  ASSERT_TRUE(ReadPngSize(MakePng(100000, 3, 8, 6, {}), w, h));
  EXPECT_EQ(w, 100000u);
  EXPECT_EQ(h, 3u);
  EXPECT_FALSE(ReadPngSize(Bytes{1, 2, 3}, w, h));
}

}  // namespace
}  // namespace plumora
