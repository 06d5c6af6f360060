#pragma once
// One character of a stage. Its name names the character's menu object and is
// part of its linked-colour keys.

#include <string>
#include <vector>

#include "records/CategorySetting.h"

namespace plumora {

struct CharacterSetting {
  std::string name;
  SpriteRef icon;                           // on the character tab
  std::vector<CategorySetting> categories;  // in category-tab order
  std::vector<std::string> linkColors;      // lower-case linked-colour names

  void Read(RecordReader& r);
};

}  // namespace plumora
