#include "wardrobe/WardrobeControls.h"

#include "wardrobe/BGControl.h"
#include "wardrobe/EyeControl.h"
#include "wardrobe/ItemControl.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/SkinControl.h"

namespace plumora {

EntryActions WardrobeControls::AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                                              std::vector<std::string> linkedPaints, const std::string& title) {
  auto* control = target.AddComponent<ItemControl>();
  control->CreateItem(&menu, std::move(custom), std::move(linkedPaints), title);
  return {Bind(control, &ItemControl::ShowList), Bind(control, &ItemControl::UnloadAsset), nullptr};
}

EntryActions WardrobeControls::AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom) {
  auto* control = target.AddComponent<SkinControl>();
  control->CreateItem(&menu, std::move(custom));
  return {Bind(control, &SkinControl::ShowList), nullptr, nullptr};
}

EntryActions WardrobeControls::AddEyeControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                                             const std::string& title) {
  auto* control = target.AddComponent<EyeControl>();
  control->CreateItem(&menu, std::move(custom), title);
  return {Bind(control, &EyeControl::ShowList), Bind(control, &EyeControl::UnloadAsset),
          Bind(control, &EyeControl::ShowOddEyeList)};
}

SlotActions WardrobeControls::AddBGControl(Object& target) {
  auto* control = target.AddComponent<BGControl>();
  Handle<BGControl> handle(control);
  SlotActions actions;
  actions.showList = Bind(control, &BGControl::ShowList);
  actions.unloadAsset = Bind(control, &BGControl::UnloadAsset);
  actions.createItem = [handle](CharacterMenu& menu, const std::string& slot, const std::string& stageBundle,
                                std::vector<Item> items) {
    if (BGControl* c = handle.get()) c->CreateItem(&menu, slot, stageBundle, items);
  };
  return actions;
}

Component* WardrobeControls::AddLinkColor(Object& target, const std::string& character, const std::string& link,
                                          AssetRef<LinkColor> record) {
  auto* control = target.AddComponent<LinkColorControl>();
  control->Setup({character, link}, std::move(record));
  return control;
}

}  // namespace plumora
