/*
 * Draws a body's line and link layers and turns the item box into a list of skin colours.
 * CreateItem has to run first: it sets the menu handle and the item that DrawItem uses, and
 * describes the skin link to the look store under this object's name, the same name the lock calls
 * use. ShowList makes one button per skin colour, wired to PaintSkin and CreatePaintSlot, which
 * look up the menu's "skin" link control afresh at each call.
 */
#include "wardrobe/SkinControl.h"

#include "engine/core/World.h"
#include "stage/StageControl.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ItemControl.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

constexpr const char* kSkinLink = "skin";

}  // namespace

void SkinControl::CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customItem) {
  character = Handle<CharacterMenu>(characterMenu);
  // Without a record `item` keeps the value it had; if that is empty, DrawItem makes the line
  // object and stops.
  if (customItem) item = customItem->defaultItem;
  DrawItem();
  // A shuffle gives the skin any colour of the skin palette.
  LookStore* store = LookStore::Get();
  auto* skin = characterMenu ? characterMenu->GetLinkControl<LinkColorControl>(kSkinLink) : nullptr;
  if (store && skin && characterMenu)
    store->Describe({.character = characterMenu->object().name(), .title = object().name(), .links = {skin->slot()},
                     .linkPalette = "Skin"});
}

void SkinControl::ToggleLock() {
  LookStore* store = LookStore::Get();
  if (!store) return;
  store->SetLocked(object().name(), !store->IsLocked(object().name()));
  // The stage is given the state read back from the store, not the value that was asked for, so
  // the two agree.
  if (StageControl* stage = StageControl::Get()) stage->ShowLocked(store->IsLocked(object().name()));
}

void SkinControl::DrawItem() {
  Object* line = world().CreateObject("line", &object());
  line->localPosition = {0, 0, 0};
  auto* renderer = line->AddComponent<SpriteRenderer>();
  lineLayer = Handle<SpriteRenderer>(renderer);
  if (!item) return;
  if (item->lineLayer.sprite) {
    renderer->sprite = item->lineLayer.sprite;
    line->localPosition = item->lineLayer.pos;
  } else {
    // The renderer is kept but switched off, so lineLayer still has a component to refer to when
    // the item has no outline.
    renderer->enabled = false;
  }
  CharacterMenu* menu = character.get();
  // The layer's name doubles as the link key: a layer with a matching link control is added to it,
  // and one without is still drawn and kept in linkLayers.
  for (const Layer& layer : item->linkLayer) {
    SpriteRenderer* drawn = DrawItemLayer(object(), layer);
    if (auto* link = menu ? menu->GetLinkControl<LinkColorControl>(layer.name) : nullptr) link->AddNewLayer(drawn);
    linkLayers.emplace_back(drawn);
  }
}

void SkinControl::CreatePaintSlot() {
  ColorControl* service = ColorControl::Get();
  if (!service) return;
  service->ClearPaintSlot(Bind(this, &SkinControl::CreatePaintSlot));
  service->ActiveRandomColor(nullptr);
  CharacterMenu* menu = character.get();
  if (auto* skin = menu ? menu->GetLinkControl<LinkColorControl>(kSkinLink) : nullptr) skin->CreatePaintSlot();
}

void SkinControl::PaintSkin(const std::string& color) {
  CharacterMenu* menu = character.get();
  if (auto* skin = menu ? menu->GetLinkControl<LinkColorControl>(kSkinLink) : nullptr) skin->GetPaint(color);
}

void SkinControl::ShowList() {
  // Runs before the checks below, so the paint slot is set up even when there is no stage to list
  // on.
  CreatePaintSlot();
  StageControl* stage = StageControl::Get();
  ColorControl* service = ColorControl::Get();
  if (!stage || !service) return;
  stage->ClearItemBtn();
  stage->ActiveTakeOff(nullptr);
  if (LookStore* store = LookStore::Get())
    stage->ActiveLock(Bind(this, &SkinControl::ToggleLock), store->IsLocked(object().name()));
  CharacterMenu* menu = character.get();
  auto* skin = menu ? menu->GetLinkControl<LinkColorControl>(kSkinLink) : nullptr;
  for (int i = 0; i < service->SkinColorCount(); ++i) {
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    std::string color = "Skin+" + std::to_string(i);
    if (auto* image = button->GetComponent<ImgBtn>()) image->AddColor(service->GetSwatch(color));
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    // The colour is captured by value, because the string ends with this pass of the loop while
    // the listener stays on the button.
    tab->onTabSelected.AddListener(BindTo(this, [color](SkinControl& c) { c.PaintSkin(color); }));
    tab->onTabSelected.AddListener(Bind(this, &SkinControl::CreatePaintSlot));
    if (skin && skin->GetColor() == color) tab->GetSelectState();
  }
}

}  // namespace plumora
