/*
 * Draws the worn item of one part and keeps the drawing in step with LookStore. Dressing, taking
 * off and painting write to the store; ShowPart, registered as the part's watch, reads the result
 * and changes the layers. The fields selected, drawnColors_ and the layer handles record what is
 * on screen, so that ShowPart can tell a new item from a mere recolouring. MakeLayers must run
 * before the rest, since it obtains part_. Paint slots are made from the drawn state, so they are
 * rebuilt after the store call.
 */
#include "wardrobe/DressControl.h"

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "stage/StageControl.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ColorList.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/look/Harmony.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/ImgBtn.h"

namespace plumora {

// The new object is a child of `parent`, so layer.pos counts from the parent; the returned
// renderer belongs to that object.
SpriteRenderer* DrawItemLayer(Object& parent, const Layer& layer) {
  Object* o = parent.world().CreateObject(layer.name, &parent);
  o->localPosition = layer.pos;
  auto* renderer = o->AddComponent<SpriteRenderer>();
  renderer->sprite = layer.sprite;
  return renderer;
}

// The first match wins when names repeat. The pointer leads into `items` and is good only while
// that list is unchanged.
const Item* FindItemInList(const std::vector<Item>& items, const std::string& name) {
  for (const Item& item : items)
    if (item.name == name) return &item;
  return nullptr;
}

LookStore* DressControl::Store() const { return LookStore::Get(); }

LinkColorControl* DressControl::LinkOfLayer(const std::string& layer) const {
  CharacterMenu* menu = character.get();
  return menu ? menu->GetLinkControl<LinkColorControl>(layer) : nullptr;
}

void DressControl::MakeLayers(const std::string& title) {
  Object* line = world().CreateObject("line", &object());
  line->localPosition = {0, 0, 0};
  auto* renderer = line->AddComponent<SpriteRenderer>();
  renderer->enabled = false;  // as after taking an item off: shown once an item with an outline is worn
  lineLayer = Handle<SpriteRenderer>(renderer);
  customName = title;
  id = GameControl::CurrentStage() + "_" + title;
  if (LookStore* store = Store()) {
    // The slot is obtained before the watch is set, and reading, settling and painting later go
    // through this same part_.
    part_ = store->PartSlot(title);
    store->WatchPart(part_, Bind(this, &DressControl::ShowPart));
  }
}

PartLook DressControl::ReadSaved() {
  LookStore* store = Store();
  return store ? store->ReadPart(part_) : PartLook();
}

// The store is written first, because ShowPart draws what the store holds and not the argument.
void DressControl::Settle(const PartLook& part) {
  if (LookStore* store = Store()) store->SettlePart(part_, part);
  ShowPart();
}

// The default item need not be in the list, so a saved name that matches only the default is still
// found.
const Item* DressControl::FindItem(const std::string& name) const {
  if (const Item* found = FindItemInList(Items(), name)) return found;
  const Item* fallback = DefaultItem();
  return fallback && fallback->name == name ? fallback : nullptr;
}

// Remembered colours count only when there is one for each colour layer. Otherwise new ones are
// drawn and remembered, so that an item's button in the list and the item once worn show the same
// colours.
std::vector<std::string> DressControl::ColorsFor(const Item& item) {
  LookStore* store = Store();
  if (auto known = store ? store->Remembered(part_, item.name) : std::nullopt)
    if (known->size() == item.colorLayers.size()) return *known;
  std::vector<std::string> colors = ColorsForLayers("", item.colorLayers.size());
  if (store) store->Remember(part_, item.name, colors);
  return colors;
}

void DressControl::ShowPart() {
  LookStore* store = Store();
  if (!store) return;
  const PartLook& part = store->Part(part_);
  ShowDetails(part);
  const Item* item = part.worn().empty() ? nullptr : FindItem(part.worn());
  std::vector<std::string> colors = item ? SplitColors(part.colors.value_or("")) : std::vector<std::string>();
  if (!item) {
    // With nothing drawn there is nothing to clear, so an empty part reported again costs no work.
    if (selected) Clearitem();
    selected.reset();
    drawnColors_.clear();
    return;
  }
  // Another item is drawn from scratch, after clearing, because DrawItem appends to the layer
  // lists. For the same item just the changed layers get a new material: from "Skin+1,Skin+2" to
  // "Skin+1,Skin+4" repaints the second layer alone.
  if (!selected || selected->name != item->name) {
    Clearitem();
    // A copy is kept because `item` points into a list that may be replaced while the item is
    // worn.
    selected = *item;
    DrawItem(*item, colors);
  } else if (ColorControl* service = ColorControl::Get()) {
    for (std::size_t i = 0; i < colorLayers.size() && i < colors.size(); ++i)
      if (i >= drawnColors_.size() || drawnColors_[i] != colors[i])
        if (SpriteRenderer* r = colorLayers[i].get()) r->material = service->GetColor(colors[i]);
  }
  drawnColors_ = std::move(colors);
}

void DressControl::DrawItem(const Item& item, const std::vector<std::string>& colors) {
  ColorControl* service = ColorControl::Get();
  // An item without an outline leaves the line renderer as Clearitem left it, disabled.
  if (SpriteRenderer* line = lineLayer.get(); line && item.lineLayer.sprite) {
    line->enabled = true;
    line->sprite = item.lineLayer.sprite;
    line->object().localPosition = item.lineLayer.pos;
  }
  for (std::size_t i = 0; i < item.colorLayers.size(); ++i) {
    SpriteRenderer* renderer = DrawItemLayer(object(), item.colorLayers[i]);
    if (service && i < colors.size()) renderer->material = service->GetColor(colors[i]);
    colorLayers.emplace_back(renderer);
  }
  // Link layers have no entry in `colors`; the link control found by the layer's name takes charge
  // of them.
  for (const Layer& layer : item.linkLayer) {
    SpriteRenderer* renderer = DrawItemLayer(object(), layer);
    if (LinkColorControl* link = LinkOfLayer(layer.name)) link->AddNewLayer(renderer);
    linkLayers.emplace_back(renderer);
  }
}

// Removes what DrawItem made but keeps the line object for the next item. It leaves selected and
// drawnColors_ alone, so the caller must set or reset them.
void DressControl::Clearitem() {
  if (SpriteRenderer* line = lineLayer.get()) {
    line->sprite = SpriteRef();
    line->enabled = false;
  }
  for (const Handle<SpriteRenderer>& layer : colorLayers)
    if (SpriteRenderer* r = layer.get()) world().Destroy(&r->object());
  for (const Handle<SpriteRenderer>& layer : linkLayers) {
    SpriteRenderer* r = layer.get();
    if (!r) continue;
    // Each drawn link layer carries its layer's name, which says whom it follows now.
    if (LinkColorControl* link = LinkOfLayer(r->object().name())) link->RemoveLink(r);
    world().Destroy(&r->object());
  }
  colorLayers.clear();
  linkLayers.clear();
}

void DressControl::ListItems(const std::vector<Item>& items, ListStyle style, Action takeOff) {
  // Done before the stage is tested, so the paint slots are fresh even when no list can be made.
  CreatePaintSlot();
  StageControl* stage = StageControl::Get();
  ColorControl* service = ColorControl::Get();
  if (!stage) return;
  stage->ClearItemBtn();
  stage->ActiveTakeOff(std::move(takeOff));
  if (LookStore* store = Store()) stage->ActiveLock(Bind(this, &DressControl::ToggleLock), store->IsLocked(customName));
  TabGroup* box = stage->itemBox.get();
  for (const Item& item : items) {
    Object* button = stage->CreateItemBtn();
    if (!button) return;
    // Named after the item, so that a script or a test presses it by name.
    if (box) button->SetName(box->FreeName("Item." + item.name));
    if (ImgBtn* image = button->GetComponent<ImgBtn>()) {
      bool silhouette = style.silhouettes && item.silhouette;
      // Pictures are added in drawing order: the silhouette goes in before the outline and colours
      // or after them, as the style asks.
      if (silhouette && style.underSilhouette) image->DrawImage(item.silhouette);
      if (item.lineLayer.btnImg) image->DrawImage(item.lineLayer.btnImg);
      const std::vector<std::string> colors = ColorsFor(item);
      for (std::size_t i = 0; i < item.colorLayers.size(); ++i)
        image->DrawImage(item.colorLayers[i].btnImg,
                         service && i < colors.size() ? service->GetColor(colors[i]) : MaterialRef());
      for (const Layer& layer : item.linkLayer) {
        if (!ButtonShowsLink(layer)) continue;
        LinkColorControl* link = LinkOfLayer(layer.name);
        // A link layer's picture takes the link control's current colour, not one of the item's
        // own.
        image->DrawImage(layer.btnImg, service && link ? service->GetColor(link->GetColor()) : MaterialRef());
      }
      if (silhouette && !style.underSilhouette) image->DrawImage(item.silhouette);
    }
    TabBtn* tab = button->GetComponent<TabBtn>();
    if (!tab) continue;
    // The item is captured by value, since the button lives on after `items` is gone.
    tab->onTabSelected.AddListener(BindTo(this, [item](DressControl& c) { c.Dress(item); }));
    if (selected && selected->name == item.name) tab->GetSelectState();
  }
}

void DressControl::Dress(const Item& item) {
  // Wear comes before the paint slots, which are made from selected and drawnColors_, and ShowPart
  // updates these when the store reports the change.
  if (LookStore* store = Store()) store->Wear(part_, item.name, ColorsFor(item));
  CreatePaintSlot();
}

void DressControl::TakeOffItem() {
  // As in Dress, the store is emptied first, so that the rebuilt slots no longer show the item's
  // layers.
  if (LookStore* store = Store()) store->TakeOff(part_);
  if (StageControl* stage = StageControl::Get()) stage->RemoveSelected();
  CreatePaintSlot();
}

void DressControl::PaintLayer(std::size_t layer, const std::string& color) {
  if (LookStore* store = Store()) store->PaintLayer(part_, layer, color);
}

void DressControl::RandomColors() {
  if (!selected) return;
  // Colours that go together (one scheme for the item's layers).
  std::vector<std::string> colors;
  if (ColorControl* service = ColorControl::Get()) {
    const LookStore::Colors palette = service->ShuffleColors();
    // One set of dice picks the scheme and then draws a colour per layer, so the whole result
    // follows from a single seed.
    LookDice dice(LookDice::NextSeed());
    const HarmonyScheme scheme = harmony::Pick(palette.drawable, dice);
    for (std::size_t i = 0; i < selected->colorLayers.size(); ++i)
      colors.push_back(harmony::Draw(scheme, palette.drawable, dice));
  }
  // Reached with a mismatch when there is no palette service, since no colours were drawn; the
  // list must have one entry per layer before it is stored.
  if (colors.size() != selected->colorLayers.size()) colors = ColorsForLayers("", selected->colorLayers.size());
  if (LookStore* store = Store()) store->PaintLayers(part_, colors);
  // Dressing shows the list in the new colours; colouring keeps its open
  // slot, whose swatch takes the new colour (the list follows when the
  // player goes back to dressing).
  StageControl* stage = StageControl::Get();
  ColorControl* service = ColorControl::Get();
  if (stage && stage->isColorMode && service)
    service->RefreshPanel();
  else
    Relist();
}

void DressControl::DescribeChoices(const std::vector<Item>& items, bool removable,
                                   const std::vector<std::string>& links) {
  LookStore* store = Store();
  if (!store) return;
  LookStore::Choices choices;
  CharacterMenu* menu = character.get();
  choices.character = menu ? menu->object().name() : std::string();
  choices.title = customName;
  choices.part = part_;
  for (const Item& item : items) choices.items.push_back({item.name, item.colorLayers.size()});
  choices.removable = removable;
  // Names without a link control are passed over, so choices.links may be shorter than `links`.
  for (const std::string& name : links)
    if (LinkColorControl* link = LinkOfLayer(name)) choices.links.push_back(link->slot());
  store->Describe(std::move(choices));
}

void DressControl::ToggleLock() {
  if (LookStore* store = Store()) store->SetLocked(customName, !store->IsLocked(customName));
  // The button shows what the store reports after the change rather than the value that was asked
  // for.
  if (StageControl* stage = StageControl::Get())
    if (LookStore* store = Store()) stage->ShowLocked(store->IsLocked(customName));
}

void DressControl::CreatePaintSlot() {
  ColorControl* service = ColorControl::Get();
  if (!service) return;
  // Passes itself as the rebuild action, so that RefreshPanel can make these same slots again
  // after an undo or redo.
  service->ClearPaintSlot(Bind(this, &DressControl::CreatePaintSlot));
  // Slots of the links come first and the item's own layers follow; RefreshPanel finds the open
  // slot by position and relies on this order staying the same.
  for (const std::string& name : SlotLinks())
    if (LinkColorControl* link = LinkOfLayer(name)) link->CreatePaintSlot();
  // An empty action hides the random-colour button, as when no colour layers are drawn.
  service->ActiveRandomColor(OffersRandomColor() && !colorLayers.empty() ? Bind(this, &DressControl::RandomColors)
                                                                          : Action());
  if (!selected) return;
  // The listener captures the layer's index, so a picked colour goes to that position in the
  // part's colour list. The second bound keeps drawnColors_[i] in range when fewer colours than
  // layers are known.
  for (std::size_t i = 0; i < selected->colorLayers.size() && i < drawnColors_.size(); ++i)
    service->CreatePaintSlot(
        BindTo(this, [i](DressControl& c, const std::string& color) { c.PaintLayer(i, color); }),
        selected->colorLayers[i].paintGuide, drawnColors_[i]);
}

}  // namespace plumora
