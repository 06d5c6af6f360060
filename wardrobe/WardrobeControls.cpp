/*
 * Builds the play scene's controls: each Add method puts one component on the target and hands it
 * its data, and the entry and slot methods return callbacks bound to it, so the caller need not
 * know the control's type. For the item and eye entries CreateItem has to run before the return,
 * which reads customName for the lock mark. The background control is only added here; its setup
 * waits until the caller runs createItem.
 */
#include "wardrobe/WardrobeControls.h"

#include "wardrobe/BGControl.h"
#include "wardrobe/EyeControl.h"
#include "wardrobe/ItemControl.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/SkinControl.h"
#include "wardrobe/look/LookStore.h"

namespace plumora {
namespace {

// Shows the tab's "LockMark" while the category `title` is locked.
std::function<void(TabBtn&)> LockMarkOf(std::string title) {
  // Nothing is looked up until a tab is passed in. The title is captured by value, so it outlasts
  // the call that made this function.
  return [title](TabBtn& tab) {
    LookStore* store = LookStore::Get();
    Object* mark = tab.object().Find("LockMark");
    if (!store || !mark) return;
    Handle<Object> handle = mark->handle();
    Handle<LookStore> owner(store);
    // The store keeps this listener, which may outlast the tab, so it holds handles and checks
    // both before it touches the mark.
    store->onLocksChanged.AddListener([handle, owner, title] {
      if (Object* m = handle.get())
        if (LookStore* s = owner.get()) m->SetActive(s->IsLocked(title));
    });
  };
}

}  // namespace

EntryActions WardrobeControls::AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                                              std::vector<std::string> linkedPaints, const std::string& title) {
  auto* control = target.AddComponent<ItemControl>();
  control->CreateItem(&menu, std::move(custom), std::move(linkedPaints), title);
  // The third action stays null here; AddEyeControl fills it with the odd-eye list.
  return {Bind(control, &ItemControl::ShowList), Bind(control, &ItemControl::UnloadAsset), nullptr,
          LockMarkOf(control->customName)};
}

EntryActions WardrobeControls::AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom) {
  auto* control = target.AddComponent<SkinControl>();
  control->CreateItem(&menu, std::move(custom));
  // SkinControl locks under its object's name, so the mark has to watch target.name(); with
  // another title it would not follow ToggleLock.
  return {Bind(control, &SkinControl::ShowList), nullptr, nullptr, LockMarkOf(target.name())};
}

EntryActions WardrobeControls::AddEyeControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                                             const std::string& title) {
  auto* control = target.AddComponent<EyeControl>();
  control->CreateItem(&menu, std::move(custom), title);
  return {Bind(control, &EyeControl::ShowList), Bind(control, &EyeControl::UnloadAsset),
          Bind(control, &EyeControl::ShowOddEyeList), LockMarkOf(control->customName)};
}

SlotActions WardrobeControls::AddBGControl(Object& target) {
  auto* control = target.AddComponent<BGControl>();
  Handle<BGControl> handle(control);
  SlotActions actions;
  actions.showList = Bind(control, &BGControl::ShowList);
  actions.unloadAsset = Bind(control, &BGControl::UnloadAsset);
  actions.tabMade = LockMarkOf(target.name());
  actions.createItem = [handle](CharacterMenu& menu, const std::string& slot, const std::string& stageBundle,
                                std::vector<Item> items) {
    // The handle is checked on each call, so createItem does nothing once the control is gone.
    if (BGControl* c = handle.get()) c->CreateItem(&menu, slot, stageBundle, items);
  };
  return actions;
}

Component* WardrobeControls::AddLinkColor(Object& target, const std::string& character, const std::string& link,
                                          AssetRef<LinkColor> record) {
  auto* control = target.AddComponent<LinkColorControl>();
  // Character and link go in together, so the same link name on two characters stays two separate
  // colours.
  control->Setup({character, link}, std::move(record));
  return control;
}

}  // namespace plumora
