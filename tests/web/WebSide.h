#pragma once
// The web build's sides of the decoding seams (web/io: stb's raw inflate, the
// CRC-32 table, PNG through stb) compiled into the desktop test program beside
// the desktop's (zlib, libpng), so that one test can hand both the same bytes.
// The zip reader itself (engine/io/ZipArchive.cpp) is one for both builds; it
// is compiled here a second time over the web's inflate and CRC, which is what
// the web build runs. WebSide.cpp and these sources are compiled with
// `plumora` renamed, so the two sides' symbols never meet; this header names
// no game type.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace webside {

struct Entry {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string error;  // "" when read whole and intact
};

// Every entry of the archive file, in listing order, as the web build reads it.
// \returns false with `error` set when the archive cannot be opened.
bool ReadArchive(const std::filesystem::path& archive, std::vector<Entry>& entries, std::string& error);

// The web build's raw inflate (ZipInflate.h): true when `in` unpacks to exactly
// out.size() bytes; the head of the stream, listed as unpacking to `size`.
bool InflateExact(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);
std::size_t InflateHead(const std::vector<std::uint8_t>& in, std::uint64_t size, std::vector<std::uint8_t>& out);

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA8, top row first
  std::string error;                 // "" when decoded
};

Picture DecodePng(const std::vector<std::uint8_t>& png, std::uint32_t maxWidth, std::uint32_t maxHeight);
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace webside
