#pragma once
// The web build's own decoders (web/io: the zip reader over stb's inflate,
// PNG through stb) compiled into the desktop test program beside the
// desktop's (libzip, libpng), so that one test can hand both the same bytes.
// WebSide.cpp and the web sources are compiled with `plumora` renamed, so the
// two sides' symbols never meet; this header names no game type.

#include <cstdint>
#include <string>
#include <vector>

namespace webside {

struct Entry {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string error;  // "" when read whole and intact
};

// Every entry of an archive, in listing order, as the web build reads it.
// \returns false with `error` set when the archive cannot be opened.
bool ReadArchive(const std::vector<std::uint8_t>& archive, std::vector<Entry>& entries, std::string& error);

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA8, top row first
  std::string error;                 // "" when decoded
};

Picture DecodePng(const std::vector<std::uint8_t>& png, std::uint32_t maxWidth, std::uint32_t maxHeight);
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace webside
