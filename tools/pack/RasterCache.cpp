#include "tools/pack/RasterCache.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>


namespace plumora::pack {
namespace fs = std::filesystem;

Hash128 RasterCache::Key(const std::vector<std::uint8_t>& svg, const SvgSize& size, const std::string& program) {
  // The layout version comes first: a change to how entries are made must not
  // match the entries of an older packer.
  std::string options = "raster-1\n" + std::to_string(size.width) + "x" + std::to_string(size.height) + "\n" + program +
                        "\n" + std::to_string(svg.size()) + "\n";
  std::vector<std::uint8_t> all(options.begin(), options.end());
  all.insert(all.end(), svg.begin(), svg.end());
  return HashBytes(std::span<const std::uint8_t>(all));
}

fs::path RasterCache::PathOf(const Hash128& key) const {
  std::string hex = key.ToHex();
  return folder_ / hex.substr(0, 2) / (hex + ".png");
}

std::optional<std::vector<std::uint8_t>> RasterCache::Lookup(const Hash128& key) const {
  if (folder_.empty()) return std::nullopt;
  std::ifstream in(PathOf(key), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  // A cut-short entry is a miss; the picture is rasterised again. (Entries
  // enter by rename, so only a damaged disk cuts one; the whole file is not
  // decoded here, which would cost as much as a third of a re-pack.)
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static const std::uint8_t kEnd[] = {'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  if (bytes.size() < sizeof kSignature + sizeof kEnd ||
      !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
      !std::equal(std::begin(kEnd), std::end(kEnd), bytes.end() - sizeof kEnd))
    return std::nullopt;
  return bytes;
}

void RasterCache::Store(const Hash128& key, const std::vector<std::uint8_t>& png) const {
  if (folder_.empty()) return;
  static std::atomic<unsigned> counter{0};
  fs::path file = PathOf(key);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temp = file;
  temp += ".tmp" + std::to_string(counter++) + "-" +
          std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
}

}  // namespace plumora::pack
