#pragma once
// One slot of the background menu: "bgasset" (the background picture),
// "propasset" (props) or "effectasset" (effects). Works like a removable
// item category (see ItemControl) whose items come from two bundles: the
// shared background bundle named after the slot, then the stage's own bundle
// for the slot when the stage has one. A slot starts empty, always offers
// the take-off button, and the stage reset empties it. Its item buttons show
// no silhouettes, its paint slots are only those of the item's colour layers,
// and it saves under stage + "_" + slot + "_selected" / "_colors".
//
// Ownership: a component on the slot's object (made by the background
// menu); `character` is the background menu, weak; actions handed out hold
// handles, and the gathering routines die with the control.
// \threadsafety main thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/SpriteRenderer.h"
#include "records/Item.h"
#include "stage/CharacterMenu.h"
#include "wardrobe/DressControl.h"

namespace plumora {

// `customName` is the slot, also its shared background bundle.
class BGControl : public DressControl {
 public:
  std::string subCustomName;  // the stage's own bundle for the slot, or ""

  // Restores the saved item (the first of `items` with that name; none when
  // the name is empty or found nowhere) and its colours, writes both keys and
  // dresses the item.
  void CreateItem(CharacterMenu* characterMenu, const std::string& customTitle, const std::string& subCustomTitle,
                  const std::vector<Item>& items);
  // Lists the slot's items once both bundles are loaded.
  void ShowList();
  // Unloads both bundles, keeping the records read from them.
  void UnloadAsset();
  void CreateList(const std::vector<Item>& itemList);
  // The take-off button and the reset: the slot is emptied.
  void RemoveItem();

 protected:
  const std::vector<Item>& Items() const override { return items_; }
  void Relist() override { ShowList(); }

 private:
  Routine LoadAllItem(std::function<void(BGControl&, std::vector<Item>)> completion);
  std::vector<Item> items_;
};

}  // namespace plumora
