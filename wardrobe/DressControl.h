#pragma once
// What the item, eye and background controls share: the worn item, the
// renderers of its layers on the character, and the colours chosen for every
// item worn or listed since the stage was built, painted from the colour
// service's paint slots and saved at once.
//
// \threadsafety main thread only.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "records/Item.h"
#include "stage/CharacterMenu.h"

namespace plumora {

class ColorControl;

class DressControl : public Component {
 public:
  Handle<SpriteRenderer> lineLayer;
  std::vector<Handle<SpriteRenderer>> colorLayers;
  std::vector<Handle<SpriteRenderer>> linkLayers;
  Handle<CharacterMenu> character;
  std::map<std::string, std::vector<std::string>> itemColorDict;
  std::optional<Item> selected;
  std::string id;
  std::string customName;

  // The worn item's colours, one per colour layer (empty when nothing is worn).
  const std::vector<std::string>& selectedColors() const;

 protected:
  // Writes the worn item's colours under the control's key.
  virtual void SaveColor() = 0;
  // One paint slot per colour layer of the worn item, each painting its layer.
  void CreateColorSlots(ColorControl& service);
  // Paints colour layer `layer` of the worn item with the current paint, and saves.
  void GetPaint(std::size_t layer);
};

}  // namespace plumora
