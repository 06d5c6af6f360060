#pragma once
// One picture layer of an item (a value record inside Item).

#include <string>

#include "engine/core/Math.h"
#include "engine/io/RecordReader.h"
#include "engine/io/Sprite.h"

namespace plumora {

struct Layer {
  SpriteRef sprite;      // drawn on the stage; may be empty
  Vec3 pos;              // relative to the category object; z orders an item's layers
  std::string name;      // colour layer: object name; link layer: the linked colour it follows
  SpriteRef btnImg;      // on the item's button
  SpriteRef paintGuide;  // colour layer: on its paint slot

  void Read(RecordReader& r);
};

}  // namespace plumora
