#include "wardrobe/WardrobeControls.h"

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

Component* WardrobeControls::AddLinkColor(Object& target, const std::string& key, AssetRef<LinkColor> record) {
  auto* control = target.AddComponent<LinkColorControl>();
  control->Setup(key, std::move(record));
  return control;
}

}  // namespace plumora
