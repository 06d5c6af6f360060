#pragma once
// One category of a character.

#include <string>
#include <vector>

#include "records/MenuSetting.h"

namespace plumora {

struct CategorySetting {
  std::string name;
  SpriteRef icon;                        // on the category tab
  std::vector<MenuSetting> customItems;  // entries, in entry-tab order

  void Read(RecordReader& r);
};

}  // namespace plumora
