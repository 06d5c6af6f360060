/*
 * Builds preference keys and bundle paths by plain concatenation. Nothing here changes case or
 * checks the parts, so callers must pass stagelc already lower-cased. Changing a suffix makes
 * values stored under the old key unreachable.
 */
#include "records/SaveKeys.h"

namespace plumora::SaveKeys {
namespace {

// Adds no separators; callers pass them as parts. An empty part leaves its separators behind, as
// in "a__b".
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

}  // namespace

std::string CoverVersion(std::string_view stagelc) { return Join({stagelc, "_cover"}); }
// No underscore here: "park" gives "parkCover", distinct from the version key "park_cover".
std::string PlayerCover(std::string_view stagelc) { return Join({stagelc, "Cover"}); }
std::string Favourite(std::string_view stagelc) { return Join({stagelc, "_fav"}); }
std::string StageVersion(std::string_view stagelc) { return Join({stagelc, "_version"}); }
std::string PlayedBefore(std::string_view stage) { return Join({stage, "_save"}); }
std::string LinkColour(std::string_view stage, std::string_view character, std::string_view link) {
  return Join({stage, "_", character, "_", link});
}
// For example, "Park" and "Hair" give "Park_Hair_selected".
std::string Selected(std::string_view stage, std::string_view title) { return Join({stage, "_", title, "_selected"}); }
std::string Colours(std::string_view stage, std::string_view title) { return Join({stage, "_", title, "_colors"}); }
std::string OddEye(std::string_view stage, std::string_view title) { return Join({stage, "_", title, "_oddEye"}); }

std::string CoverBundle(std::string_view stagelc) { return Join({stagelc, "_cover"}); }
std::string StageBundlePath(std::string_view stagelc, std::string_view bundle) {
  return Join({stagelc, "/", bundle});
}

}  // namespace plumora::SaveKeys
