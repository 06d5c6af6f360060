#pragma once
// One wardrobe (or background) item: a stack of picture layers. The item's
// name is its identity in saved selections.

#include <string>
#include <vector>

#include "records/Layer.h"

namespace plumora {

struct Item {
  std::string name;
  Layer lineLayer;                // the outline
  std::vector<Layer> colorLayers; // one colour identifier per layer in the item's colour list
  std::vector<Layer> linkLayer;   // each follows the linked colour of its name
  SpriteRef silhouette;           // on the item's button; may be empty

  void Read(RecordReader& r);
};

}  // namespace plumora
