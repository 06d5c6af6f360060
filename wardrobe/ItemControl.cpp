#include "wardrobe/ItemControl.h"

#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "stage/ResetStage.h"
#include "stage/StageControl.h"
#include "records/StageRecords.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ColorList.h"
#include "wardrobe/LinkColorControl.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

LinkColorControl* LinkOf(const Handle<CharacterMenu>& character, const std::string& name) {
  CharacterMenu* menu = character.get();
  return menu ? menu->GetLinkControl<LinkColorControl>(name) : nullptr;
}

}  // namespace

SpriteRenderer* DrawItemLayer(Object& parent, const Layer& layer) {
  Object* o = parent.world().CreateObject(layer.name, &parent);
  o->localPosition = layer.pos;
  auto* renderer = o->AddComponent<SpriteRenderer>();
  renderer->sprite = layer.sprite;
  return renderer;
}

const Item* FindItemInList(const std::vector<Item>& items, const std::string& name) {
  for (const Item& item : items)
    if (item.name == name) return &item;
  return nullptr;
}

void ItemControl::CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customSetting,
                             std::vector<std::string> getLinkPaints, const std::string& customTitle) {
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &ItemControl::CallReset));
  removable = customSetting && customSetting->removable;
  linkPaints = std::move(getLinkPaints);
  character = Handle<CharacterMenu>(characterMenu);

  Object* line = world().CreateObject("line", &object());
  line->localPosition = {0, 0, 0};
  lineLayer = Handle<SpriteRenderer>(line->AddComponent<SpriteRenderer>());

  customName = customTitle;
  id = GameControl::CurrentStage() + "_" + customTitle;

  auto fallback = [&]() -> std::optional<Item> {
    if (removable || !customSetting || !customSetting->defaultItem) return std::nullopt;
    return customSetting->defaultItem;
  };
  Preferences& prefs = IoServices::Prefs();
  const std::string selectedKey = SaveKeys::Selected(GameControl::CurrentStage(), customTitle);
  if (prefs.HasKey(selectedKey)) {
    std::string name = prefs.GetString(selectedKey);
    if (name.empty()) return;  // nothing worn, by the player's choice
    const Item* found = customSetting ? FindItemInList(customSetting->items, name) : nullptr;
    if (found) {
      selected = *found;
    } else {
      selected = fallback();
      SaveSelected();
    }
    LoadColor();
  } else {
    selected = fallback();
    SaveSelected();
  }
  if (selected) GetDress(selected);
}

std::vector<std::string> ItemControl::RandomItemColor(const Item& item) const {
  std::vector<std::string> colors;
  ColorControl* service = ColorControl::Get();
  for (std::size_t i = 0; i < item.colorLayers.size(); ++i)
    colors.push_back(service ? service->RandomColor() : std::string());
  return colors;
}

const std::vector<std::string>& ItemControl::LoadItemColors(const Item& item) {
  auto it = itemColorDict.find(item.name);
  if (it == itemColorDict.end()) it = itemColorDict.emplace(item.name, RandomItemColor(item)).first;
  return it->second;
}

SpriteRenderer* ItemControl::DrawLayer(const Layer& layer) { return DrawItemLayer(object(), layer); }

void ItemControl::GetDress(std::optional<Item> item) {
  Clearitem();
  selected = std::move(item);
  SaveSelected();
  if (!selected) return;
  const std::vector<std::string>& colors = LoadItemColors(*selected);
  ColorControl* service = ColorControl::Get();

  if (SpriteRenderer* line = lineLayer.get()) {
    if (selected->lineLayer.sprite) {
      line->enabled = true;
      line->sprite = selected->lineLayer.sprite;
      line->object().localPosition = selected->lineLayer.pos;
    }
  }
  for (std::size_t i = 0; i < selected->colorLayers.size(); ++i) {
    SpriteRenderer* renderer = DrawLayer(selected->colorLayers[i]);
    if (service && i < colors.size()) renderer->material = service->GetColor(colors[i]);
    colorLayers.emplace_back(renderer);
  }
  for (const Layer& layer : selected->linkLayer) {
    SpriteRenderer* renderer = DrawLayer(layer);
    if (LinkColorControl* link = LinkOf(character, layer.name)) link->AddNewLayer(renderer);
    linkLayers.emplace_back(renderer);
  }
  CreatePaintSlot();
  SaveColor();
}

void ItemControl::CreatePaintSlot() {
  ColorControl* service = ColorControl::Get();
  if (!service) return;
  service->ClearPaintSlot();
  for (const std::string& name : linkPaints)
    if (LinkColorControl* link = LinkOf(character, name)) link->CreatePaintSlot();
  service->ActiveRandomColor(colorLayers.empty() ? Action() : Bind(this, &ItemControl::RandomCurrentItemColor));
  CreateColorSlots(*service);
}

void ItemControl::RandomCurrentItemColor() {
  ColorControl* service = ColorControl::Get();
  if (!service || !selected) return;
  std::vector<std::string>& colors = itemColorDict[selected->name];
  colors = RandomItemColor(*selected);
  for (std::size_t i = 0; i < colorLayers.size() && i < colors.size(); ++i)
    if (SpriteRenderer* r = colorLayers[i].get()) r->material = service->GetColor(colors[i]);
  SaveColor();
  ShowList();
}

void ItemControl::CreateItemList(std::shared_ptr<Bundle> asset) {
  if (!asset) return;
  auto record = asset->LoadRecord<CustomItem>(stage_records::kCustomRecord);
  if (!record) {
    Log::Error(CustomName() + " holds no readable Custom record: " + record.error());
    return;
  }
  AssetRef<CustomItem> custom = record.value();
  CreatePaintSlot();
  StageControl* stage = StageControl::Get();
  ColorControl* service = ColorControl::Get();
  if (!stage) return;
  stage->ClearItemBtn();
  stage->ActiveTakeOff(removable ? Bind(this, &ItemControl::RemoveItem) : Action());
  for (const Item& item : custom->items) {
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    ImgBtn* image = button->GetComponent<ImgBtn>();
    if (image) {
      bool hasSilhouette = static_cast<bool>(item.silhouette);
      if (hasSilhouette && custom->underSilhouette) image->DrawImage(item.silhouette);
      if (item.lineLayer.btnImg) image->DrawImage(item.lineLayer.btnImg);
      const std::vector<std::string> colors = LoadItemColors(item);
      for (std::size_t i = 0; i < item.colorLayers.size(); ++i)
        image->DrawImage(item.colorLayers[i].btnImg,
                         service && i < colors.size() ? service->GetColor(colors[i]) : MaterialRef());
      for (const Layer& layer : item.linkLayer) {
        LinkColorControl* link = LinkOf(character, layer.name);
        image->DrawImage(layer.btnImg, service && link ? service->GetColor(link->GetColor()) : MaterialRef());
      }
      if (hasSilhouette && !custom->underSilhouette) image->DrawImage(item.silhouette);
    }
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    tab->onTabSelected.AddListener(BindTo(this, [item](ItemControl& c) { c.GetDress(item); }));
    if (selected && selected->name == item.name) tab->GetSelectState();
  }
}

void ItemControl::RemoveItem() {
  if (!removable) return;
  Clearitem();
  selected.reset();
  if (StageControl* stage = StageControl::Get())
    if (TabGroup* box = stage->itemBox.get()) box->ResetSelected();
  SaveSelected();
  CreatePaintSlot();
  SaveColor();
}

void ItemControl::CallReset() {
  if (removable) {
    RemoveItem();
    return;
  }
  CallAssetBundle([](ItemControl& c, std::shared_ptr<Bundle> b) { c.CreateReset(std::move(b)); });
}

void ItemControl::CreateReset(std::shared_ptr<Bundle> asset) {
  std::optional<Item> item;
  if (asset)
    if (auto record = asset->LoadRecord<CustomItem>(stage_records::kCustomRecord); record && record.value()->defaultItem)
      item = record.value()->defaultItem;
  GetDress(std::move(item));
  UnloadAsset();
}

}  // namespace plumora
