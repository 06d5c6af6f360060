/*
 * Fills the category control interface with one simple component that can only show a list. The
 * item, skin and eye entries share Entry, which adds a StandInControl to the target, copies the
 * record's items into it and draws the default item at once. The background slot starts with an
 * empty list and gets its items later, through createItem. ShowList reads whatever items the
 * control holds at that moment.
 */
#include "wardrobe/StandInControls.h"

#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "stage/StageControl.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

// Draws one item's outline and colour layers under the control's object.
void DrawItem(Object& target, const Item& item) {
  World& world = target.world();
  // A layer without a sprite makes no object at all, rather than an empty child.
  auto draw = [&](const Layer& layer, const std::string& name) {
    if (!layer.sprite) return;
    Object* o = world.CreateObject(name, &target);
    o->localPosition = layer.pos;
    o->AddComponent<SpriteRenderer>()->sprite = layer.sprite;
  };
  draw(item.lineLayer, "line");
  for (const Layer& layer : item.colorLayers) draw(layer, layer.name);
  for (const Layer& layer : item.linkLayer) draw(layer, layer.name);
}

class StandInControl : public Component {
 public:
  std::vector<Item> items;
  void ShowList() {
    StageControl* stage = StageControl::Get();
    if (!stage) return;
    stage->ClearItemBtn();
    stage->ActiveTakeOff(nullptr);
    for (const Item& item : items) {
      Object* button = stage->CreateItemBtn();
      // When the stage gives no button the list ends here, and the buttons already made stay.
      if (!button) return;
      if (auto* image = button->GetComponent<ImgBtn>()) image->AddIcon(item.lineLayer.btnImg);
    }
  }
};

// Adds nothing to Component; it only gives AddLinkColor a component to return.
class StandInLinkColor : public Component {};

EntryActions Entry(Object& target, const AssetRef<CustomItem>& custom) {
  auto* control = target.AddComponent<StandInControl>();
  if (custom) {
    control->items = custom->items;
    if (custom->defaultItem) DrawItem(target, *custom->defaultItem);
  }
  // ShowList fills the first and the third action, so the place where WardrobeControls puts
  // ShowOddEyeList shows the plain list here. The second stays null because there is nothing to
  // unload.
  return {Bind(control, &StandInControl::ShowList), nullptr, Bind(control, &StandInControl::ShowList)};
}

}  // namespace

EntryActions StandInControls::AddItemControl(Object& target, CharacterMenu&, AssetRef<CustomItem> custom,
                                             std::vector<std::string>, const std::string&) {
  return Entry(target, custom);
}

EntryActions StandInControls::AddSkinControl(Object& target, CharacterMenu&, AssetRef<CustomItem> custom) {
  return Entry(target, custom);
}

EntryActions StandInControls::AddEyeControl(Object& target, CharacterMenu&, AssetRef<CustomItem> custom,
                                            const std::string&) {
  return Entry(target, custom);
}

SlotActions StandInControls::AddBGControl(Object& target) {
  auto* control = target.AddComponent<StandInControl>();
  Handle<StandInControl> handle(control);
  SlotActions actions;
  actions.showList = Bind(control, &StandInControl::ShowList);
  // The lambda holds a handle instead of the pointer, so a call made after the control is gone
  // does nothing. Each call replaces the whole list.
  actions.createItem = [handle](CharacterMenu&, const std::string&, const std::string&, std::vector<Item> items) {
    if (StandInControl* c = handle.get()) c->items = std::move(items);
  };
  return actions;
}

Component* StandInControls::AddLinkColor(Object& target, const std::string&, AssetRef<LinkColor>) {
  return target.AddComponent<StandInLinkColor>();
}

}  // namespace plumora
