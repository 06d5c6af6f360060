#pragma once
// Dresses one character in one category (an item, hair or eyebrow entry of
// its menu): draws the worn item's layers on the character at the category's
// depth, lists the category's items in the item box with pictures in their
// colours, dresses the item the player picks, lets the player colour its
// parts, recolour it at random and, where the category allows, take it off.
// A view of the category's part of the look (see DressControl): the store
// saves under stage + "_" + title + "_selected" / "_colors".
//
// Ownership: a component on its category object (made by the character
// menu). Records read from the category bundle stay usable after the bundle
// is unloaded; `character` is weak. Actions handed to buttons, slots and the
// reset list hold handles and do nothing once the control is gone.
// \threadsafety main thread only; bundle completions arrive on it too.

#include <memory>
#include <string>
#include <vector>

#include "engine/io/AssetRef.h"
#include "records/CustomItem.h"
#include "records/Item.h"
#include "stage/CharacterMenu.h"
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

 protected:
  const std::vector<Item>& Items() const override;
  const Item* DefaultItem() const override;
  std::vector<std::string> SlotLinks() const override { return linkPaints; }

 private:
  AssetRef<CustomItem> custom_;
};

}  // namespace plumora
