#pragma once
// One entry of a category (a value record inside CategorySetting). Its title
// names the entry's category bundle, object, saved keys and depth.

#include <string>

#include "engine/io/RecordReader.h"
#include "engine/io/Sprite.h"

namespace plumora {

struct MenuSetting {
  std::string title;
  SpriteRef icon;  // on the entry tab

  void Read(RecordReader& r);
};

}  // namespace plumora
