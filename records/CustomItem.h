#pragma once
// The content of one category entry: the record "Custom" of the entry's
// category bundle.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/Item.h"

namespace plumora {

struct CustomItem {
  static constexpr std::string_view kTypeName = "CustomItem";

  // Which control serves the entry. Authored as the number or as the name;
  // a number outside the table is kept as it is (the entry gets no control),
  // a name must be one of the table's.
  enum class Type : std::int32_t { Item = 0, Skin = 1, Eyes = 2, OldEye = 3, Hair = 4, Eyebrow = 5 };

  std::string name;
  Type type = Type::Item;
  bool removable = false;
  bool underSilhouette = false;
  std::optional<Item> defaultItem;  // empty: none (JSON null or absent)
  std::vector<Item> items;

  void Read(RecordReader& r);

  // "Item", "Skin", ...; "" for a value outside the enumeration.
  static std::string_view TypeName(Type type);
  static std::optional<Type> TypeFromName(std::string_view name);
};

}  // namespace plumora
