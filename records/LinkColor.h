#pragma once
// One linked colour: the built-in record "LinkColor/<name>".

#include <string>
#include <string_view>

#include "engine/io/RecordReader.h"
#include "engine/io/Sprite.h"

namespace plumora {

struct LinkColor {
  static constexpr std::string_view kTypeName = "LinkColor";

  std::string name;
  SpriteRef icon;            // on the linked colour's paint slot
  std::string defaultColor;  // a colour identifier; "" means a random colour

  void Read(RecordReader& r);
};

}  // namespace plumora
