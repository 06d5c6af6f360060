#pragma once
// How the character menus make the control behind each category entry and
// each linked colour. The controls themselves (item, skin, eye, background
// and linked-colour controls) belong to the wardrobe, which the menus know
// only through this interface: the play scene hands the stage controller one
// CategoryControls (StageControl::controls), and each menu calls it while it
// builds.
//
// Every Add* call adds the control to `target` (the entry's category object,
// the slot's object or the linked colour's object), makes it as the entry
// type says and returns the actions the menu attaches to the entry tab.
// Controls append their own reset actions to ResetStage::instance while
// they are made.
//
// \threadsafety main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/io/AssetRef.h"
#include "records/CustomItem.h"
#include "records/Item.h"
#include "records/LinkColor.h"
#include "widgets/TabBtn.h"

namespace plumora {

class CharacterMenu;

// The actions of one entry tab. Empty actions are not attached.
struct EntryActions {
  Action showList;        // the entry tab's selection: list the entry's items
  Action unloadAsset;     // the entry tab's deselection: unload the entry's bundle
  Action showOddEyeList;  // eye entries: the odd-eye tab's selection
  // Given the entry tab once it is made (the control marks it, e.g. as locked).
  std::function<void(TabBtn&)> tabMade;
};

// A background slot's control, made before its bundles are loaded.
struct SlotActions {
  Action showList;
  Action unloadAsset;
  std::function<void(TabBtn&)> tabMade;
  // CreateItem(menu, slot name, stage bundle name or "", gathered items).
  std::function<void(CharacterMenu& menu, const std::string& slot, const std::string& stageBundle,
                     std::vector<Item> items)>
      createItem;
};

class CategoryControls {
 public:
  virtual ~CategoryControls() = default;

  // Item, hair and eyebrow entries: an ItemControl, CreateItem(menu, custom,
  // linkedPaints, title); linkedPaints is empty, {"hair"} or {"eyebrow"}.
  virtual EntryActions AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                                      std::vector<std::string> linkedPaints, const std::string& title) = 0;
  // Skin entries: a SkinControl, CreateItem(menu, custom). Its deselection does nothing.
  virtual EntryActions AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom) = 0;
  // Eye entries: an EyeControl, CreateItem(menu, custom, title), and its
  // odd-eye list for the odd-eye tab.
  virtual EntryActions AddEyeControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                                     const std::string& title) = 0;
  // A background slot: a BGControl; CreateItem comes once its items are gathered.
  virtual SlotActions AddBGControl(Object& target) = 0;
  // A linked colour of the character (menu) `character`: a LinkColorControl
  // and its Setup((character, link), record).
  // \returns the control, which the menu keeps in linkDict.
  virtual Component* AddLinkColor(Object& target, const std::string& character, const std::string& link,
                                  AssetRef<LinkColor> record) = 0;
};

}  // namespace plumora
