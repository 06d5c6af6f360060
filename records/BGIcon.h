#pragma once
// The background menu's pictures: the built-in record "Icon/BGIcon".

#include <string>
#include <string_view>

#include "engine/io/RecordReader.h"
#include "engine/io/Sprite.h"

namespace plumora {

struct BGIcon {
  static constexpr std::string_view kTypeName = "BGIcon";

  std::string name;
  SpriteRef categoryIcon;
  SpriteRef bgIcon;
  SpriteRef propsIcon;
  SpriteRef effectIcon;

  void Read(RecordReader& r);
};

}  // namespace plumora
