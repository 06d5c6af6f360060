#pragma once
// The odd-eye pictures: the built-in record "LinkColor/OddEye".

#include <string>
#include <string_view>

#include "engine/io/RecordReader.h"
#include "engine/io/Sprite.h"

namespace plumora {

struct OddEye {
  static constexpr std::string_view kTypeName = "OddEye";

  std::string name;
  SpriteRef icon;
  SpriteRef turnOn;
  SpriteRef turnOff;

  void Read(RecordReader& r);
};

}  // namespace plumora
