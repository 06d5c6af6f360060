/*
 * Keeps the linked colours of a character's eye layers in step with the odd-eye flag and lists the
 * eyes and the odd-eye switch. CreateItem runs first: it sets the record and makes the layers,
 * then settles a repaired look in the store. After that, taps go to the store as commands, and the
 * look comes back through ShowDetails, which alone sets isOddEye. The layer links and the offered
 * paint slots both follow from that flag.
 */
#include "wardrobe/EyeControl.h"

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Resources.h"
#include "records/StageRecords.h"
#include "stage/ResetStage.h"
#include "stage/StageControl.h"
#include "wardrobe/ColorList.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

constexpr const char* kSkinLayer = "skin";
// Items() returns a reference, so the empty case needs a list that outlives the call.
const std::vector<Item> kNoItems;

}  // namespace

std::string EyeControl::LinkName(const std::string& layer, bool oddEye) {
  if (layer == "ballL") return "eyeball";
  if (layer == "ballR") return oddEye ? "subeyeball" : "eyeball";
  if (layer == "whiteL") return "whiteeye";
  if (layer == "whiteR") return oddEye ? "subwhiteeye" : "whiteeye";
  return layer;
}

const std::vector<Item>& EyeControl::Items() const { return custom_ ? custom_->items : kNoItems; }

// The pointer leads into the record held by custom_, so it is good only while that record is kept.
const Item* EyeControl::DefaultItem() const {
  return custom_ && custom_->defaultItem ? &*custom_->defaultItem : nullptr;
}

LinkColorControl* EyeControl::Link(const std::string& name) const {
  CharacterMenu* menu = character.get();
  return menu ? menu->GetLinkControl<LinkColorControl>(name) : nullptr;
}

LinkColorControl* EyeControl::LinkOfLayer(const std::string& layer) const { return Link(LinkName(layer, isOddEye)); }

// Case is ignored here, so "Skin" is left off too, while LinkName compares names exactly.
bool EyeControl::ButtonShowsLink(const Layer& layer) const { return ToLower(layer.name) != kSkinLayer; }

std::vector<std::string> EyeControl::SlotLinks() const {
  std::vector<std::string> links;
  // With odd eyes off, the five names in linkPaints give three slots: eyeliner, eyeball, whiteeye.
  for (const std::string& name : linkPaints)
    if (isOddEye || (name != "subeyeball" && name != "subwhiteeye")) links.push_back(name);
  return links;
}

void EyeControl::CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customSetting,
                            const std::string& customTitle) {
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &EyeControl::CallReset));
  linkPaints = {"eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye"};
  character = Handle<CharacterMenu>(characterMenu);
  custom_ = std::move(customSetting);
  // Must come before ReadSaved, Settle and DescribeChoices, since part_ is valid only once the
  // layers are made.
  MakeLayers(customTitle);

  PartLook saved = ReadSaved();
  // This control never saves an empty selection; one found (written from
  // outside) is treated like a name that is not in the list.
  const Item* found = saved.item && !saved.item->empty() ? FindItem(*saved.item) : nullptr;
  const Item* worn = found ? found : DefaultItem();
  PartLook part;
  part.item = worn ? worn->name : "";
  // Saved colours count only when an item was saved with them; otherwise the fitting starts from
  // an empty text.
  if (worn) part.colors = JoinColors(ColorsForLayers(saved.item ? saved.colors.value_or("") : "", worn->colorLayers.size()));
  // A flag other than 0 or 1 is repaired to what it reads as.
  if (saved.oddEye && *saved.oddEye != 0 && *saved.oddEye != 1) part.oddEye = 1;
  Settle(part);
  // A shuffle changes the eyes and their colours; the liner and the whites stay.
  DescribeChoices(Items(), false, {"eyeball", "subeyeball"});
}

void EyeControl::ShowDetails(const PartLook& part) {
  bool on = part.odd();
  // With the flag unchanged the layers already follow the right colours, so nothing is moved.
  if (isOddEye == on) return;
  isOddEye = on;
  for (const Handle<SpriteRenderer>& layer : linkLayers) {
    SpriteRenderer* r = layer.get();
    if (!r) continue;
    const std::string& name = r->object().name();
    if (name != "ballR" && name != "whiteR") continue;
    // The layer leaves its old colour before joining the new one; left in both lists, it would be
    // repainted whenever either colour changed. Turning odd eyes on moves "ballR" from "eyeball"
    // to "subeyeball", which paints it at once.
    if (LinkColorControl* from = Link(LinkName(name, !on))) from->RemoveLink(r);
    if (LinkColorControl* to = Link(LinkName(name, on))) to->AddNewLayer(r);
  }
}

void EyeControl::ActiveOddEye(bool on) {
  if (isOddEye == on) return;
  // The flag is not set here: the store's change comes back through ShowDetails. The slots are
  // rebuilt afterwards because SlotLinks reads isOddEye.
  if (LookStore* store = Store()) store->SetOddEye(part_, on);
  CreatePaintSlot();
}

void EyeControl::CreateItemList(std::shared_ptr<Bundle> asset) {
  if (!asset) return;
  auto record = asset->LoadRecord<CustomItem>(stage_records::kCustomRecord);
  if (!record) {
    Log::Error(CustomName() + " holds no readable Custom record: " + record.error());
    return;
  }
  ListItems(record.value()->items, {.silhouettes = true, .underSilhouette = record.value()->underSilhouette}, nullptr);
}

void EyeControl::ShowOddEyeList() {
  auto record = IoServices::BuiltIn().Load<OddEye>(stage_records::kOddEyePath);
  AssetRef<OddEye> oddEye = record ? record.value() : AssetRef<OddEye>();
  CreatePaintSlot();
  StageControl* stage = StageControl::Get();
  if (!stage) return;
  stage->ClearItemBtn();
  stage->ActiveTakeOff(nullptr);
  stage->ActiveLock(nullptr, false);
  TabBtn* tabs[2] = {nullptr, nullptr};
  for (bool on : {true, false}) {
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    button->SetName(on ? "OddEyeOn" : "OddEyeOff");
    // When the icon record can't be loaded, the buttons are still made and still switch, only
    // without pictures.
    if (ImgBtn* image = button->GetComponent<ImgBtn>(); image && oddEye)
      image->AddIcon(on ? oddEye->turnOn : oddEye->turnOff);
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    tab->onTabSelected.AddListener(Bind(this, &EyeControl::ActiveOddEye, on));
    tabs[on ? 0 : 1] = tab;
  }
  // tabs[0] is "on" and tabs[1] is "off", whatever the order of creation. If selecting runs the
  // listener, ActiveOddEye returns early because the flag already matches.
  if (TabBtn* current = tabs[isOddEye ? 0 : 1]) current->GetSelectState();
}

void EyeControl::CallReset() {
  if (const Item* fallback = DefaultItem()) Dress(*fallback);
}

}  // namespace plumora
