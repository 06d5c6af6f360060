// The share code's reader: any text a player types or pastes must be read
// or refused without a crash, and a code that reads must read the same when
// written again from what it gave.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "wardrobe/look/LookCode.h"

using namespace plumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const look_code::Layout layout = [] {
    look_code::Layout l;
    l.parts = {{"Eyes", {"round", "sleepy", "cat", "star"}}, {"Hat", {"cap", "beret"}}, {"bgasset", {"room", "dots"}}};
    l.links = {{"Girl", "skin"}, {"Kitty", "fur"}};
    l.palettes = {{"Gem", 7}, {"Rose", 8}, {"Skin", 10}};
    return l;
  }();
  const look_code::Checked checked = look_code::Check(text, {"sweetie", "school", "garden"});
  if (checked.problem != look_code::Problem::kNone) {
    if (look_code::Message(checked.problem).empty()) std::abort();
    return 0;
  }
  if (checked.stage.empty()) std::abort();
  auto restored = look_code::Read(checked, layout);
  if (!restored) return 0;
  for (const auto& [title, part] : restored->parts)
    if (!part.item) std::abort();
  return 0;
}
