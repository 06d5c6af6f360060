#pragma once
// What the game accepts in one content bundle, by the bundle's use: the one
// definition both the game (every bundle it opens) and the packer (every
// bundle it writes) apply, so the packer refuses exactly what the game would
// refuse, and says so with the limit, before anything reaches a server.
//
// Covers and the catalogue are shown small (a page of the menu, a list
// entry) and are downloaded by every player at start-up: their pictures stay
// small. Everything else (stage records, category and background bundles)
// may carry pictures up to 4096 on a side.
//
// \threadsafety pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/io/Bundle.h"

namespace plumora::content_limits {

// Largest side of a picture in a cover bundle (stagelc + "_cover") or the
// catalogue ("gamesetting").
inline constexpr std::uint32_t kSmallPictureSide = 2048;
// Largest side of a picture in any other bundle.
inline constexpr std::uint32_t kPictureSide = 4096;

// True for the bundles whose pictures are held to kSmallPictureSide.
bool IsSmallBundle(std::string_view bundleName);

// The bounds the game opens `bundleName` with.
BundleLimits ForBundle(std::string_view bundleName);

// "a cover bundle" / "the catalogue" / "a bundle": how a problem line names
// the kind of bundle a limit belongs to.
std::string BundleKind(std::string_view bundleName);

}  // namespace plumora::content_limits
