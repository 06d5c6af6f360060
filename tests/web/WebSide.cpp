// Compiled with plumora renamed (tests/web/CMakeLists.txt): the game's types
// here are the web build's.
#include "tests/web/WebSide.h"

#include "engine/io/Png.h"
#include "engine/io/ZipArchive.h"
#include "engine/io/ZipInflate.h"

namespace webside {

// Puts one Entry in the list for each index, failed ones included, so position i in `entries`
// stays entry i of the archive. A bad entry carries its own error and the loop goes on; false
// means only that the archive did not open.
bool ReadArchive(const std::filesystem::path& archive, std::vector<Entry>& entries, std::string& error) {
  auto opened = plumora::ZipArchive::Open(archive);
  if (!opened) {
    error = opened.error();
    return false;
  }
  plumora::ZipArchive& zip = *opened.value();
  for (std::int64_t i = 0; i < zip.Count(); ++i) {
    plumora::ZipEntryInfo info;
    Entry entry;
    if (!zip.Stat(static_cast<std::uint64_t>(i), info)) {
      entry.error = "no listing";
    } else {
      // Read is handed this buffer with no separate length, so it must have the listed size first.
      entry.bytes.resize(static_cast<std::size_t>(info.size));
      entry.error = zip.Read(static_cast<std::uint64_t>(i), entry.bytes);
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

bool InflateExact(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  return plumora::InflateExact(in, out);
}

std::size_t InflateHead(const std::vector<std::uint8_t>& in, std::uint64_t size, std::vector<std::uint8_t>& out) {
  return plumora::InflateHead(in, size, out);
}

// On failure width and height stay 0, pixels stay empty and only `error` is set. A 7x3 picture
// with maxWidth 6 ends that way.
Picture DecodePng(const std::vector<std::uint8_t>& png, std::uint32_t maxWidth, std::uint32_t maxHeight) {
  plumora::PngLimits limits;
  limits.maxWidth = maxWidth;
  limits.maxHeight = maxHeight;
  auto image = plumora::DecodePng(png, limits);
  Picture out;
  if (!image) {
    out.error = image.error();
    return out;
  }
  out.width = image->width;
  out.height = image->height;
  // The decoded image is local, so its pixels can be moved out.
  out.pixels = std::move(image->pixels);
  return out;
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  plumora::Image image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels = picture.pixels;
  return plumora::EncodePng(image);
}

}  // namespace webside
