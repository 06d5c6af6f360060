#pragma once
// What the item, eye and background controls share: the worn item, the
// renderers of its layers on the character, and the colours chosen for every
// item worn or listed since the stage was built, painted from the colour
// service's paint slots and saved at once.
//
// \threadsafety main thread only.

#include <cstddef>
#include <functional>
#include <map>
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
#include "records/SaveKeys.h"
#include "records/StageNames.h"
#include "stage/CharacterMenu.h"

namespace plumora {

class Bundle;
class ColorControl;
class LinkColorControl;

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
  // Where the worn item's name and its colours are saved.
  virtual std::string SelectedKey() const = 0;
  virtual std::string ColoursKey() const = 0;
  // The linked colour the k-th drawn link layer of the worn item follows:
  // the character's linked colour named after the item's layer.
  virtual LinkColorControl* LinkOfLayer(std::size_t k, const SpriteRenderer& drawn) const;

  void SaveSelected();
  // Writes the worn item's colours ("" when nothing is worn).
  void SaveColor();
  // Reads the worn item's saved colours, repairing them to one per colour
  // layer, and writes them back; nothing happens when nothing is worn.
  void LoadColor();
  // Takes the worn item off the character: the line is hidden, the colour and
  // link layers go (the link layers unlinked first).
  void Clearitem();
  // One paint slot per colour layer of the worn item, each painting its layer.
  void CreateColorSlots(ColorControl& service);
  // Paints colour layer `layer` of the worn item with the current paint, and saves.
  void GetPaint(std::size_t layer);
};

// A control whose items come from the stage's bundle for its category (the
// item and eye controls); Derived::CreateItemList lists them.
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
  std::string SelectedKey() const override { return SaveKeys::Selected(GameControl::CurrentStage(), customName); }
  std::string ColoursKey() const override { return SaveKeys::Colours(GameControl::CurrentStage(), customName); }
  // Runs `completion` with the category bundle, loading it first when need be.
  void CallAssetBundle(std::function<void(Derived&, std::shared_ptr<Bundle>)> completion) {
    if (DataStorage* store = DataStorage::Get())
      store->ReloadAssetBundle(CustomName(), BindTo(static_cast<Derived*>(this), std::move(completion)));
  }
};

}  // namespace plumora
