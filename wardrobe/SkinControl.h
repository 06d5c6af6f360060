#pragma once
// Draws a character's body (the skin entry's default item: its outline and
// link layers, never its colour layers) and lists the colours of the "Skin"
// palette in the item box; picking one paints the linked colour "skin",
// which saves and resets the skin colour. The control keeps no keys of its
// own and leaves no reset action.
//
// Ownership: a component on its category object (made by the character
// menu); `character` is weak. It never loads a bundle: the record was handed
// over by the menu and stays usable.
// \threadsafety main thread only.

#include <optional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/io/AssetRef.h"
#include "engine/render/SpriteRenderer.h"
#include "stage/CharacterMenu.h"
#include "records/CustomItem.h"
#include "records/Item.h"

namespace plumora {

class SkinControl : public Component {
 public:
  Handle<SpriteRenderer> lineLayer;
  std::vector<Handle<SpriteRenderer>> linkLayers;
  Handle<CharacterMenu> character;
  std::optional<Item> item;

  void CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customItem);
  void ShowList();
  // The Lock toggle: a locked skin keeps its colour through shuffles.
  void ToggleLock();

 private:
  void DrawItem();
  void CreatePaintSlot();
  void PaintSkin(const std::string& color);
};

}  // namespace plumora
