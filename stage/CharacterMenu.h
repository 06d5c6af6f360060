#pragma once
// The menu of one character, or of the background: the category tabs, and
// for every category an entry box of entry tabs, one per entry. Behind every
// entry stands its control on a category object of its own (named the entry's
// title, at the depth the stage's sorting list gives), made through the stage
// controller's CategoryControls. A character menu also holds the character's
// linked colours, which the controls find by name.
//
// The menu builds itself one category bundle at a time (Setup for a
// character, SetupBG for the background) and sets `ready` when complete; the
// stage controller waits for that before making the next menu.
//
// Ownership: a component on a copy of the template menu (made by the stage
// controller). The linked colour objects and the category objects are roots
// of the scene, not children of the menu. Every reference is weak.
// \threadsafety main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/io/AssetRef.h"
#include "engine/ui/Animator.h"
#include "records/CharacterSetting.h"
#include "records/StageSetting.h"
#include "widgets/TabGroup.h"

namespace plumora {

class CharacterMenu : public Component {
 public:
  // Set in the scene (the template menu's own subtree).
  Handle<Animator> categoryPanel;    // the category tabs' panel; bool "Active"
  Handle<Animator> customMenuPanel;  // the panel holding the entry boxes; bool "Active"
  // The category tabs. selectedTab: the template tab until built, then the first tab.
  Handle<TabGroup> categoryBox;
  // The template entry box until Setup; none while building; then the entry
  // box of the current category. Its object has an Animator with bool "Active".
  Handle<TabGroup> customMenuBox;
  // The linked colours by name exactly as the character record lists them.
  std::map<std::string, Handle<Component>> linkDict;
  // The background menu's slot objects ("bgasset", "propasset", "effectasset"), once made.
  std::vector<Handle<Object>> slotObjects;

  bool ready() const { return ready_; }

  // A character menu: the linked colours, then one DrawMenu per category.
  void Setup(std::shared_ptr<const CharacterSetting> character);
  // The background menu: the slots "bgasset", "propasset", "effectasset".
  Routine SetupBG(AssetRef<StageSetting> stageSetting);
  // Shows or hides the menu. Showing lists the current entry's items again;
  // hiding fires only that entry tab's deselection (its bundle is unloaded).
  void ActiveCharacter(bool active);
  // Selects the selected category tab again, as if clicked.
  void GetActiveCategory();
  // The linked colour of that name (looked up lower-cased), or null.
  Component* GetLinkControl(const std::string& title) const;
  template <class T>
  T* GetLinkControl(const std::string& title) const {
    return dynamic_cast<T*>(GetLinkControl(title));
  }

 private:
  Routine DrawMenu(std::shared_ptr<const CharacterSetting> character, Handle<Object> boxTemplate, std::size_t step);
  void UpdateCategory(Handle<TabGroup> box);
  // A copy of the template category tab in categoryBox, showing the icon,
  // named after the menu and the category ("Girl.Body").
  TabBtn* CopyCategoryTab(SpriteRef icon, const std::string& category);
  // A copy of the box template beside it, wired to the category tab.
  TabGroup* CopyEntryBox(Object& boxTemplate, TabBtn& categoryTab);
  // A copy of the box's template entry tab in the box, added to its group,
  // named `name` (its category tab's name and the entry's title: "Girl.Body.Eyes").
  TabBtn* CopyEntryTab(TabGroup& box, SpriteRef icon, const std::string& name);
  // Destroys the box's template entry tab; the first tab becomes selected.
  static void FinishBox(TabGroup& box);
  void FinishCategories();

  bool ready_ = false;
};

}  // namespace plumora
