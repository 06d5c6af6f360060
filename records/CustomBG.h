#pragma once
// The content of one background slot bundle: the record "Custom" of "bgasset",
// "propasset", "effectasset" and of a stage's _subbg/_subprop/_subeffect.

#include <string>
#include <string_view>
#include <vector>

#include "records/Item.h"

namespace plumora {

struct CustomBG {
  static constexpr std::string_view kTypeName = "CustomBG";

  std::string name;
  std::vector<Item> items;  // no link layers

  void Read(RecordReader& r);
};

}  // namespace plumora
