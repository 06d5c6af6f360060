#pragma once
// What the item, eye and background controls share. Each is a view of one
// part of the look (LookStore): it draws the worn item's layers on the
// character, lists the items with pictures in their colours, and turns the
// player's taps into the store's commands. It never writes a saved key and
// never reads a colour back from a panel: a colour comes as the argument of
// the paint slot's action, and whatever the store holds is what is drawn
// (ShowPart runs on every change of the part, an undo's included).
//
// Layers: below the category object, the child "line" (the outline) and one
// child per colour or link layer of the worn item, named after its layer.
// Colour layers take their own colour materials; link layers follow the
// character's linked colours.
//
// \threadsafety main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "records/Item.h"
#include "records/StageNames.h"
#include "stage/CharacterMenu.h"
#include "wardrobe/look/StageLook.h"

namespace plumora {

class Bundle;
class ColorControl;
class LinkColorControl;
class LookStore;

class DressControl : public Component {
 public:
  Handle<SpriteRenderer> lineLayer;
  std::vector<Handle<SpriteRenderer>> colorLayers;
  std::vector<Handle<SpriteRenderer>> linkLayers;
  Handle<CharacterMenu> character;
  // The item drawn now (a copy of its record); none when nothing is worn.
  std::optional<Item> selected;
  std::string id;
  // The category's title (a slot's name for the background): the part of the
  // look it shows and the name in its keys.
  std::string customName;

  // The worn item's colours as drawn, one per colour layer.
  const std::vector<std::string>& selectedColors() const { return drawnColors_; }

  // Draws what the store holds for this part.
  void ShowPart();

 protected:
  // The items of the category, in list order; `DefaultItem` may stand apart from them.
  virtual const std::vector<Item>& Items() const = 0;
  virtual const Item* DefaultItem() const { return nullptr; }
  // The linked colour a link layer named `layer` follows now.
  virtual LinkColorControl* LinkOfLayer(const std::string& layer) const;
  // Whether an item button shows this link layer.
  virtual bool ButtonShowsLink(const Layer&) const { return true; }
  // The linked colours whose paint slots come before the item's own.
  virtual std::vector<std::string> SlotLinks() const { return {}; }
  // Whether the random-colour button recolours this category.
  virtual bool OffersRandomColor() const { return true; }
  // Before drawing a look of this part (the eyes follow its odd-eye flag).
  virtual void ShowDetails(const PartLook&) {}

  LookStore* Store() const;
  // Build: the "line" child, then watching the part.
  void MakeLayers(const std::string& title);
  // The part's keys as they are saved now.
  PartLook ReadSaved();
  // Takes `part` as this part's look (repairs are written back) and draws it.
  void Settle(const PartLook& part);
  // The first item with that name, else the default when it has that name.
  const Item* FindItem(const std::string& name) const;
  // The colours `item` was last shown in this visit, else new random ones (remembered).
  std::vector<std::string> ColorsFor(const Item& item);

  // The item box: one button per item in its colours; `takeOff` shows the
  // take-off button (none: hidden).
  struct ListStyle {
    bool silhouettes = true;
    bool underSilhouette = false;
  };
  void ListItems(const std::vector<Item>& items, ListStyle style, Action takeOff);

  // The player's commands.
  void Dress(const Item& item);
  void TakeOffItem();
  void PaintLayer(std::size_t layer, const std::string& color);
  // New random colours for every colour layer of the worn item: one step.
  void RandomColors();
  // Lists again after the random colours (what the random-colour button shows).
  virtual void Relist() = 0;

  // The paint slots of the shown category: SlotLinks' linked colours, then
  // one per colour layer of the worn item.
  void CreatePaintSlot();
  // Tells the store what a shuffle may do here: these items, and paint
  // these of the character's linked colours.
  void DescribeChoices(const std::vector<Item>& items, bool removable, const std::vector<std::string>& links);
  // The Lock toggle of the item box, for this category.
  void ToggleLock();

 private:
  void Clearitem();
  void DrawItem(const Item& item, const std::vector<std::string>& colors);
  std::vector<std::string> drawnColors_;

 protected:
  // This part's slot in the store (valid once MakeLayers ran with a store).
  std::size_t part_ = 0;
};

// A control whose items come from the stage's bundle for its category (the
// item and eye controls): listing loads the bundle and reads its "Custom"
// record again.
template <class Derived>
class CategoryBundleControl : public DressControl {
 public:
  // Lists the items once the category bundle is loaded.
  void ShowList() {
    CallAssetBundle([](Derived& c, std::shared_ptr<Bundle> b) { c.CreateItemList(std::move(b)); });
  }
  // Unloads the category bundle, keeping the records read from it.
  void UnloadAsset() {
    if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(CustomName(), false);
  }

 protected:
  std::string CustomName() const { return stage_names::CategoryBundle(GameControl::CurrentStage(), customName); }
  void Relist() override { ShowList(); }
  // Runs `completion` with the category bundle, loading it first when need be.
  void CallAssetBundle(std::function<void(Derived&, std::shared_ptr<Bundle>)> completion) {
    if (DataStorage* store = DataStorage::Get())
      store->ReloadAssetBundle(CustomName(), BindTo(static_cast<Derived*>(this), std::move(completion)));
  }
};

// Draws one layer as a child of `parent` named after the layer, at its pos.
SpriteRenderer* DrawItemLayer(Object& parent, const Layer& layer);
// The first item of the list with exactly that name.
const Item* FindItemInList(const std::vector<Item>& items, const std::string& name);

}  // namespace plumora
