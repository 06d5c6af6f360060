#pragma once
// The names and depths the game derives from a stage's records: the bundles
// a stage is made of, the scene objects its menus make, and how deep each
// category and background slot is drawn. The stage download, the stage
// controller, the character menus, the packer and the tests all take them
// from here, so a name is composed in one place only.
//
// *stage* is the stage name as the scene flow holds it; every bundle name
// lower-cases it (and the entry title), object names keep the title as
// written.
//
// \threadsafety pure functions and constants; any thread.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/StageSetting.h"

namespace plumora::stage_names {

// stagelc + "_stagesetting": the bundle holding the stage record.
std::string StageSettingBundle(std::string_view stage);
// stagelc + "_" + titlelc: an entry's category bundle (one per title per stage).
std::string CategoryBundle(std::string_view stage, std::string_view title);
// The entry's category object: the title exactly as written.
inline std::string CategoryObject(std::string_view title) { return std::string(title); }
// The background menu's object (a character menu is named after its record).
inline constexpr std::string_view kBGMenu = "BG";
// link + "color": the object carrying a linked colour.
std::string LinkColorObject(std::string_view link);

// One background slot: its name (the slot's object, its shared background
// bundle and its saved keys), the suffix of the stage's own bundle for it,
// the stage record's flag that says the stage has one, and its depth
// relative to the sorting list.
struct BGSlot {
  std::string_view name;         // "bgasset"
  std::string_view stageSuffix;  // "_subbg": the stage bundle is stagelc + suffix
  bool StageSetting::*flag;      // &StageSetting::bgasset
  bool behindSorting;            // depth = n + offset (behind the list) or offset alone
  int offset;

  // The stage's own bundle for this slot: stagelc + stageSuffix.
  std::string StageBundle(std::string_view stage) const;
  // The folder of the authored content holding that bundle ("subbg").
  std::string_view StageFolder() const { return stageSuffix.substr(1); }
  // The slot object's depth, n being the number of titles in the sorting list.
  int Depth(std::size_t sortingCount) const {
    return behindSorting ? static_cast<int>(sortingCount) + offset : offset;
  }
};

// The three slots in menu order: the background behind every listed
// category, the props just in front of it, the effects in front of all.
inline constexpr std::array<BGSlot, 3> kBGSlots = {{
    {"bgasset", "_subbg", &StageSetting::bgasset, true, 1},
    {"propasset", "_subprop", &StageSetting::propasset, true, 0},
    {"effectasset", "_subeffect", &StageSetting::effectasset, false, -1},
}};

// A category object's depth: the title's position in the sorting list
// (the first equal entry), or -1 when it is not listed.
int CategoryDepth(const std::vector<std::string>& sorting, std::string_view title);

}  // namespace plumora::stage_names
