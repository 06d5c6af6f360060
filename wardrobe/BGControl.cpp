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
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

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

void BGControl::CreateItem(CharacterMenu* characterMenu, const std::string& customTitle,
                           const std::string& subCustomTitle, const std::vector<Item>& items) {
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &BGControl::RemoveItem));
  character = Handle<CharacterMenu>(characterMenu);
  Object* line = world().CreateObject("line", &object());
  line->localPosition = {0, 0, 0};
  lineLayer = Handle<SpriteRenderer>(line->AddComponent<SpriteRenderer>());
  id = GameControl::CurrentStage() + "_" + customTitle;
  customName = customTitle;
  subCustomName = subCustomTitle;

  std::string name = IoServices::Prefs().GetString(SaveKeys::SlotSelected(GameControl::CurrentStage(), customName));
  if (!name.empty())
    if (const Item* found = FindItemInList(items, name)) selected = *found;
  LoadColor();
  if (!selected) SaveColor();  // an empty slot writes its colours key too
  SaveSelected();
  if (selected) GetDress(selected);
}

std::string BGControl::SelectedKey() const { return SaveKeys::SlotSelected(GameControl::CurrentStage(), customName); }

std::string BGControl::ColoursKey() const { return SaveKeys::SlotColours(GameControl::CurrentStage(), customName); }

const std::vector<std::string>& BGControl::LoadItemColors(const Item& item) {
  auto it = itemColorDict.find(item.name);
  if (it == itemColorDict.end()) it = itemColorDict.emplace(item.name, ColorsForLayers("", item.colorLayers.size())).first;
  return it->second;
}

void BGControl::GetDress(std::optional<Item> item) {
  Clearitem();
  selected = std::move(item);
  SaveSelected();
  if (!selected) return;
  const std::vector<std::string>& colors = LoadItemColors(*selected);
  ColorControl* service = ColorControl::Get();
  if (SpriteRenderer* line = lineLayer.get(); line && selected->lineLayer.sprite) {
    line->enabled = true;
    line->sprite = selected->lineLayer.sprite;
    line->object().localPosition = selected->lineLayer.pos;
  }
  for (std::size_t i = 0; i < selected->colorLayers.size(); ++i) {
    SpriteRenderer* renderer = DrawItemLayer(object(), selected->colorLayers[i]);
    if (service && i < colors.size()) renderer->material = service->GetColor(colors[i]);
    colorLayers.emplace_back(renderer);
  }
  // Background items carry no link layers (the background menu holds no
  // linked colours); one that does is drawn in the plain material.
  CharacterMenu* menu = character.get();
  for (const Layer& layer : selected->linkLayer) {
    SpriteRenderer* renderer = DrawItemLayer(object(), layer);
    if (auto* link = menu ? menu->GetLinkControl<LinkColorControl>(layer.name) : nullptr) link->AddNewLayer(renderer);
    linkLayers.emplace_back(renderer);
  }
  CreatePaintSlot();
  SaveColor();
}

void BGControl::CreatePaintSlot() {
  ColorControl* service = ColorControl::Get();
  if (!service) return;
  service->ClearPaintSlot();
  service->ActiveRandomColor(colorLayers.empty() ? Action() : Bind(this, &BGControl::RandomCurrentItemColor));
  CreateColorSlots(*service);
}

void BGControl::RandomCurrentItemColor() {
  ColorControl* service = ColorControl::Get();
  if (!service || !selected) return;
  std::vector<std::string>& colors = itemColorDict[selected->name];
  colors = ColorsForLayers("", selected->colorLayers.size());
  for (std::size_t i = 0; i < colorLayers.size() && i < colors.size(); ++i)
    if (SpriteRenderer* r = colorLayers[i].get()) r->material = service->GetColor(colors[i]);
  SaveColor();
  ShowList();
}

Routine BGControl::LoadAllItem(std::function<void(BGControl&, std::vector<Item>)> completion) {
  Log::Info("LoadAllItem");
  std::vector<Item> items;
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
  CreatePaintSlot();
  StageControl* stage = StageControl::Get();
  ColorControl* service = ColorControl::Get();
  if (!stage) return;
  stage->ClearItemBtn();
  stage->ActiveTakeOff(Bind(this, &BGControl::RemoveItem));
  CharacterMenu* menu = character.get();
  for (const Item& item : itemList) {
    Log::Info(item.name);
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    if (ImgBtn* image = button->GetComponent<ImgBtn>()) {
      if (item.lineLayer.btnImg) image->DrawImage(item.lineLayer.btnImg);
      const std::vector<std::string> colors = LoadItemColors(item);
      for (std::size_t i = 0; i < item.colorLayers.size(); ++i)
        image->DrawImage(item.colorLayers[i].btnImg,
                         service && i < colors.size() ? service->GetColor(colors[i]) : MaterialRef());
      for (const Layer& layer : item.linkLayer) {
        auto* link = menu ? menu->GetLinkControl<LinkColorControl>(layer.name) : nullptr;
        image->DrawImage(layer.btnImg, service && link ? service->GetColor(link->GetColor()) : MaterialRef());
      }
    }
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    tab->onTabSelected.AddListener(BindTo(this, [item](BGControl& c) { c.GetDress(item); }));
    if (selected && selected->name == item.name) tab->GetSelectState();
  }
}

void BGControl::RemoveItem() {
  Clearitem();
  selected.reset();
  CreatePaintSlot();
  if (StageControl* stage = StageControl::Get()) stage->RemoveSelected();
  SaveSelected();
  SaveColor();
}

}  // namespace plumora
