#include "wardrobe/EyeControl.h"

#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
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

constexpr const char* kSkinLayer = "skin";

}  // namespace

std::string EyeControl::LinkName(const std::string& layer, bool oddEye) {
  if (layer == "ballL") return "eyeball";
  if (layer == "ballR") return oddEye ? "subeyeball" : "eyeball";
  if (layer == "whiteL") return "whiteeye";
  if (layer == "whiteR") return oddEye ? "subwhiteeye" : "whiteeye";
  return layer;
}

LinkColorControl* EyeControl::Link(const std::string& name) const {
  CharacterMenu* menu = character.get();
  return menu ? menu->GetLinkControl<LinkColorControl>(name) : nullptr;
}

void EyeControl::CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customSetting,
                            const std::string& customTitle) {
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &EyeControl::CallReset));
  linkPaints = {"eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye"};
  character = Handle<CharacterMenu>(characterMenu);
  Object* line = world().CreateObject("line", &object());
  line->localPosition = {0, 0, 0};
  lineLayer = Handle<SpriteRenderer>(line->AddComponent<SpriteRenderer>());
  customName = customTitle;
  id = GameControl::CurrentStage() + "_" + customTitle;

  auto fallback = [&]() -> std::optional<Item> { return customSetting ? customSetting->defaultItem : std::nullopt; };
  Preferences& prefs = IoServices::Prefs();
  const std::string selectedKey = SaveKeys::Selected(GameControl::CurrentStage(), customTitle);
  if (prefs.HasKey(selectedKey)) {
    // This control never saves an empty selection; one found (written from
    // outside) is treated like a name that is not in the list.
    const Item* found = customSetting ? FindItemInList(customSetting->items, prefs.GetString(selectedKey)) : nullptr;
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
  if (selected) GetDress(*selected);
}

void EyeControl::SaveOddEye() { IoServices::Prefs().SetInt(SaveKeys::OddEye(GameControl::CurrentStage(), customName), isOddEye ? 1 : 0); }

const std::vector<std::string>& EyeControl::LoadItemColors(const Item& item) {
  auto it = itemColorDict.find(item.name);
  if (it == itemColorDict.end()) it = itemColorDict.emplace(item.name, ColorsForLayers("", item.colorLayers.size())).first;
  return it->second;
}

void EyeControl::GetDress(const Item& item) {
  Clearitem();
  selected = item;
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
  for (const Layer& layer : selected->linkLayer) {
    SpriteRenderer* renderer = DrawItemLayer(object(), layer);
    if (LinkColorControl* link = Link(LinkName(layer.name, isOddEye))) link->AddNewLayer(renderer);
    linkLayers.emplace_back(renderer);
  }
  SaveSelected();
  CreatePaintSlot();
  SaveColor();
}

LinkColorControl* EyeControl::LinkOfLayer(std::size_t, const SpriteRenderer& drawn) const {
  return Link(LinkName(drawn.object().name(), isOddEye));
}

void EyeControl::CreatePaintSlot() {
  ColorControl* service = ColorControl::Get();
  if (!service) return;
  service->ClearPaintSlot();
  service->ActiveRandomColor(nullptr);
  for (const std::string& name : linkPaints) {
    if (!isOddEye && (name == "subeyeball" || name == "subwhiteeye")) continue;
    if (LinkColorControl* link = Link(name)) link->CreatePaintSlot();
  }
  CreateColorSlots(*service);
}

void EyeControl::ActiveOddEye(bool on) {
  if (isOddEye == on) return;
  isOddEye = on;
  for (std::size_t k = 0; k < linkLayers.size() && selected && k < selected->linkLayer.size(); ++k) {
    const std::string& name = selected->linkLayer[k].name;
    if (name != "ballR" && name != "whiteR") continue;
    SpriteRenderer* r = linkLayers[k].get();
    if (!r) continue;
    if (LinkColorControl* from = Link(LinkName(name, !on))) from->RemoveLink(r);
    if (LinkColorControl* to = Link(LinkName(name, on))) to->AddNewLayer(r);
  }
  SaveOddEye();
  CreatePaintSlot();
}

void EyeControl::CreateItemList(std::shared_ptr<Bundle> asset) {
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
  stage->ActiveTakeOff(nullptr);
  for (const Item& item : custom->items) {
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    if (ImgBtn* image = button->GetComponent<ImgBtn>()) {
      bool hasSilhouette = static_cast<bool>(item.silhouette);
      if (hasSilhouette && custom->underSilhouette) image->DrawImage(item.silhouette);
      if (item.lineLayer.btnImg) image->DrawImage(item.lineLayer.btnImg);
      const std::vector<std::string> colors = LoadItemColors(item);
      for (std::size_t i = 0; i < item.colorLayers.size(); ++i)
        image->DrawImage(item.colorLayers[i].btnImg,
                         service && i < colors.size() ? service->GetColor(colors[i]) : MaterialRef());
      for (const Layer& layer : item.linkLayer) {
        if (ToLower(layer.name) == kSkinLayer) continue;  // an eyelid: on the character only
        LinkColorControl* link = Link(LinkName(layer.name, isOddEye));
        image->DrawImage(layer.btnImg, service && link ? service->GetColor(link->GetColor()) : MaterialRef());
      }
      if (hasSilhouette && !custom->underSilhouette) image->DrawImage(item.silhouette);
    }
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    tab->onTabSelected.AddListener(BindTo(this, [item](EyeControl& c) { c.GetDress(item); }));
    if (selected && selected->name == item.name) tab->GetSelectState();
  }
}

void EyeControl::ShowOddEyeList() {
  auto record = IoServices::BuiltIn().Load<OddEye>(stage_records::kOddEyePath);
  AssetRef<OddEye> oddEye = record ? record.value() : AssetRef<OddEye>();
  CreatePaintSlot();
  StageControl* stage = StageControl::Get();
  if (!stage) return;
  stage->ClearItemBtn();
  stage->ActiveTakeOff(nullptr);
  TabBtn* tabs[2] = {nullptr, nullptr};
  for (bool on : {true, false}) {
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    if (ImgBtn* image = button->GetComponent<ImgBtn>(); image && oddEye)
      image->AddIcon(on ? oddEye->turnOn : oddEye->turnOff);
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    tab->onTabSelected.AddListener(Bind(this, &EyeControl::ActiveOddEye, on));
    tabs[on ? 0 : 1] = tab;
  }
  if (TabBtn* current = tabs[isOddEye ? 0 : 1]) current->GetSelectState();
}

void EyeControl::CallReset() {
  CallAssetBundle([](EyeControl& c, std::shared_ptr<Bundle> b) { c.CreateReset(std::move(b)); });
}

void EyeControl::CreateReset(std::shared_ptr<Bundle> asset) {
  if (asset)
    if (auto record = asset->LoadRecord<CustomItem>(stage_records::kCustomRecord); record && record.value()->defaultItem)
      GetDress(*record.value()->defaultItem);
  UnloadAsset();
}

}  // namespace plumora
