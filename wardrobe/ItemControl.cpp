#include "wardrobe/ItemControl.h"

#include "engine/core/Log.h"
#include "engine/io/Bundle.h"
#include "records/StageRecords.h"
#include "stage/ResetStage.h"
#include "wardrobe/ColorList.h"
#include "wardrobe/look/LookStore.h"

namespace plumora {
namespace {
const std::vector<Item> kNoItems;
}  // namespace

const std::vector<Item>& ItemControl::Items() const { return custom_ ? custom_->items : kNoItems; }

const Item* ItemControl::DefaultItem() const {
  return custom_ && custom_->defaultItem ? &*custom_->defaultItem : nullptr;
}

void ItemControl::CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customSetting,
                             std::vector<std::string> getLinkPaints, const std::string& customTitle) {
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &ItemControl::CallReset));
  custom_ = std::move(customSetting);
  removable = custom_ && custom_->removable;
  linkPaints = std::move(getLinkPaints);
  character = Handle<CharacterMenu>(characterMenu);
  MakeLayers(customTitle);

  // A removable category falls back to nothing worn, any other to its default.
  const Item* fallback = removable ? nullptr : DefaultItem();
  PartLook saved = ReadSaved();
  PartLook part;
  const Item* worn = nullptr;
  if (saved.item && saved.item->empty() && (removable || !fallback)) {
    part.item = "";  // nothing worn, by the player's choice; the colours stay as saved
  } else if (saved.item) {
    // A name that is not listed, or an empty one where something is always
    // worn, gives the fallback; the colours saved with it are fitted to it.
    const Item* found = saved.item->empty() ? nullptr : FindItem(*saved.item);
    worn = found ? found : fallback;
    part.item = worn ? worn->name : "";
    if (worn) part.colors = JoinColors(ColorsForLayers(saved.colors.value_or(""), worn->colorLayers.size()));
  } else {
    worn = fallback;
    part.item = worn ? worn->name : "";
    if (worn) part.colors = JoinColors(ColorsForLayers("", worn->colorLayers.size()));
  }
  Settle(part);
  DescribeChoices(Items(), removable, linkPaints);
}

void ItemControl::CreateItemList(std::shared_ptr<Bundle> asset) {
  if (!asset) return;
  auto record = asset->LoadRecord<CustomItem>(stage_records::kCustomRecord);
  if (!record) {
    Log::Error(CustomName() + " holds no readable Custom record: " + record.error());
    return;
  }
  AssetRef<CustomItem> custom = record.value();
  ListItems(custom->items, {.silhouettes = true, .underSilhouette = custom->underSilhouette},
            removable ? Bind(this, &ItemControl::RemoveItem) : Action());
}

void ItemControl::RemoveItem() {
  if (removable) TakeOffItem();
}

void ItemControl::CallReset() {
  if (removable) {
    RemoveItem();
    return;
  }
  if (const Item* fallback = DefaultItem())
    Dress(*fallback);
  else if (LookStore* store = Store())
    store->TakeOff(part_);
}

}  // namespace plumora
