/*
 * Fills one slot with items from up to two bundles and leaves wearing, drawing and saving to the
 * base class. CreateItem comes first: it sets the two bundle names that ShowList and UnloadAsset
 * read. ShowList starts a routine that waits for the shared bundle, then for the stage's own if
 * there is one, and passes the joined items to CreateList, which makes the buttons. Worn names are
 * looked up in items_, the list given to CreateItem, not in the list the routine gathers.
 */
#include "wardrobe/BGControl.h"

#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "records/SaveKeys.h"
#include "records/StageRecords.h"
#include "stage/ResetStage.h"
#include "stage/StageControl.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ColorList.h"
#include "wardrobe/ItemControl.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

// A missing store or entry counts as not loaded, so the waits in LoadAllItem go on until both
// exist.
bool BundleLoaded(const std::string& name) {
  DataStorage* store = DataStorage::Get();
  const AssetConfig* config = store ? store->Find(name) : nullptr;
  return config && config->HasBundle();
}

// The items of the loaded bundle's "Custom" record, appended to `items`.
void AppendItems(const std::string& name, std::vector<Item>& items) {
  DataStorage* store = DataStorage::Get();
  const AssetConfig* config = store ? store->Find(name) : nullptr;
  if (!config || !config->bundle) return;
  auto record = config->bundle->LoadRecord<CustomBG>(stage_records::kCustomRecord);
  if (!record) {
    Log::Error(name + " holds no readable Custom record: " + record.error());
    return;
  }
  items.insert(items.end(), record.value()->items.begin(), record.value()->items.end());
}

}  // namespace

// Call it once per control: another call would add a second reset action, line object and watch on
// the part.
void BGControl::CreateItem(CharacterMenu* characterMenu, const std::string& customTitle,
                           const std::string& subCustomTitle, const std::vector<Item>& items) {
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &BGControl::RemoveItem));
  character = Handle<CharacterMenu>(characterMenu);
  items_ = items;
  subCustomName = subCustomTitle;
  // Sets part_, which ReadSaved and Settle below need; items_ is already filled because FindItem
  // searches it.
  MakeLayers(customTitle);

  PartLook saved = ReadSaved();
  const Item* worn = saved.item && !saved.item->empty() ? FindItem(*saved.item) : nullptr;
  PartLook part;
  // Saved colours are kept by position: with "Skin+3" saved and two layers, a valid "Skin+3" stays
  // on the first and the second gets a random colour.
  part.item = worn ? worn->name : "";
  // An empty slot writes its colours key too.
  part.colors = worn ? JoinColors(ColorsForLayers(saved.colors.value_or(""), worn->colorLayers.size())) : "";
  Settle(part);
  DescribeChoices(items_, true, {});
}

Routine BGControl::LoadAllItem(std::function<void(BGControl&, std::vector<Item>)> completion) {
  Log::Info("LoadAllItem");
  std::vector<Item> items;
  // The name is copied because the routine is suspended below and the field may change before it
  // goes on.
  const std::string shared = customName;
  if (DataStorage* store = DataStorage::Get()) store->ReloadAssetBundle(shared, nullptr);
  co_await WaitUntil([shared] { return BundleLoaded(shared); });
  Log::Info(shared);
  AppendItems(shared, items);
  const std::string own = subCustomName;
  if (!own.empty()) {
    Log::Info("loadsub");
    if (DataStorage* store = DataStorage::Get()) store->ReloadAssetBundle(own, nullptr);
    co_await WaitUntil([own] { return BundleLoaded(own); });
    Log::Info(own);
    AppendItems(own, items);
  }
  completion(*this, std::move(items));
}

void BGControl::ShowList() {
  StartRoutine(LoadAllItem([](BGControl& c, std::vector<Item> items) { c.CreateList(items); }));
}

void BGControl::UnloadAsset() {
  DataStorage* store = DataStorage::Get();
  if (!store) return;
  store->UnloadAssetBundle(customName, false);
  if (!subCustomName.empty()) store->UnloadAssetBundle(subCustomName, false);
}

void BGControl::CreateList(const std::vector<Item>& itemList) {
  Log::Info("CreateList");
  for (const Item& item : itemList) Log::Info(item.name);
  ListItems(itemList, {.silhouettes = false}, Bind(this, &BGControl::RemoveItem));
}

void BGControl::RemoveItem() { TakeOffItem(); }

}  // namespace plumora
