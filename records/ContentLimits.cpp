/*
 * Derives a bundle's picture bounds and its label for messages from the name alone.
 */
#include "records/ContentLimits.h"

#include "records/GameSetting.h"

namespace plumora::content_limits {

namespace {
constexpr std::string_view kCoverSuffix = "_cover";
}

bool IsSmallBundle(std::string_view name) {
  // The strict size comparison keeps a bare "_cover" from counting as a cover bundle.
  return name == GameSetting::kBundleName || (name.size() > kCoverSuffix.size() && name.ends_with(kCoverSuffix));
}

BundleLimits ForBundle(std::string_view name) {
  BundleLimits limits;
  const bool small = IsSmallBundle(name);
  const std::uint32_t side = small ? kSmallPictureSide : kPictureSide;
  limits.png.maxWidth = side;
  limits.png.maxHeight = side;
  // Four bytes per pixel: 16 MiB for a side of 2048, 64 MiB for 4096.
  limits.png.maxDecodedBytes = std::size_t{side} * side * 4;
  limits.maxDecodedBytes = small ? std::uint64_t{64} << 20 : std::uint64_t{512} << 20;
  return limits;
}

std::string BundleKind(std::string_view name) {
  // Tested first because IsSmallBundle is true for the catalogue too.
  if (name == GameSetting::kBundleName) return "the catalogue";
  if (IsSmallBundle(name)) return "a cover bundle";
  return "a bundle";
}

}  // namespace plumora::content_limits
