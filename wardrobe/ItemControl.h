#pragma once
// Dresses one character in one category (an item, hair or eyebrow entry of
// its menu): draws the worn item's layers on the character at the category's
// depth, lists the category's items in the item box with pictures in their
// colours, dresses the item the player picks, lets the player colour its
// parts, recolour it at random and, where the category allows, take it off.
// The worn item and its colours are saved at once under
// stage + "_" + title + "_selected" / "_colors".
//
// Layers: below the category object, the child "line" (the outline) and one
// child per colour or link layer of the worn item, named after its layer.
// Colour layers take their own colour materials; link layers follow the
// character's linked colours.
//
// Ownership: a component on its category object (made by the character
// menu). Records read from the category bundle stay usable after the bundle
// is unloaded; `character` is weak. Actions handed to buttons, slots and the
// reset list hold handles and do nothing once the control is gone.
// \threadsafety main thread only; bundle completions arrive on it too.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/io/AssetRef.h"
#include "engine/render/SpriteRenderer.h"
#include "stage/CharacterMenu.h"
#include "records/CustomItem.h"
#include "records/Item.h"
#include "wardrobe/DressControl.h"

namespace plumora {

class Bundle;

class ItemControl : public CategoryBundleControl<ItemControl> {
 public:
  bool removable = false;
  std::vector<std::string> linkPaints;

  // Restores the saved selection and colours (repairing and writing back
  // what is missing or bad) and dresses the worn item.
  void CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customSetting,
                  std::vector<std::string> getLinkPaints, const std::string& customTitle);
  void CreateItemList(std::shared_ptr<Bundle> asset);

  // The take-off button (removable categories only).
  void RemoveItem();
  // The reset: removable categories take off, others wear the default again.
  void CallReset();
  // Takes off what is worn and wears `item` (none: nothing).
  void GetDress(std::optional<Item> item);

 private:
  void CreateReset(std::shared_ptr<Bundle> asset);
  std::vector<std::string> RandomItemColor(const Item& item) const;
  const std::vector<std::string>& LoadItemColors(const Item& item);
  SpriteRenderer* DrawLayer(const Layer& layer);
  void CreatePaintSlot();
  void RandomCurrentItemColor();
};

// Draws one layer as a child of `parent` named after the layer, at its pos.
SpriteRenderer* DrawItemLayer(Object& parent, const Layer& layer);
// The first item of the list with exactly that name.
const Item* FindItemInList(const std::vector<Item>& items, const std::string& name);

}  // namespace plumora
