/*
 * Builds a character's or the background's menu at run time by cloning template tabs and boxes,
 * then switches between the finished boxes. Setup makes the linked colours and starts DrawMenu,
 * which draws one category per run and starts itself again for the next; SetupBG does the like for
 * the background slots in one routine. Both wait on bundles between steps, so objects are held by
 * handle across each wait. Until the Finish methods run, a group's selectedTab is its template,
 * and customMenuBox starts as the template box, so a menu is built by either Setup or SetupBG, not
 * both.
 */
#include "stage/CharacterMenu.h"

#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Resources.h"
#include "stage/CategoryControls.h"
#include "stage/StageControl.h"
#include "records/StageNames.h"
#include "records/StageRecords.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {


// Looked up anew at each use, since the stage controller can go away during a wait. Null when
// there is no controller or it has no controls; callers then leave the tabs without actions.
CategoryControls* Controls() {
  StageControl* stage = StageControl::Get();
  return stage && stage->controls ? stage->controls.get() : nullptr;
}

// Loaded, and its pictures decoded: reading its records now waits for no worker.
bool BundleReady(const std::string& name) {
  DataStorage* store = DataStorage::Get();
  const AssetConfig* config = store ? store->Find(name) : nullptr;
  // An unknown name or an absent bundle counts as not ready, so a wait on it goes on until the
  // bundle appears.
  if (!config || !config->HasBundle()) return false;
  // A bundle opened again (a second entry of the same bundle) decodes on the
  // workers too, rather than on this thread when its record is read.
  config->bundle->DecodeAhead();
  return config->bundle->DecodedAhead();
}

// The stage asked for every bundle at once (StageControl::GetReady): each
// entry is built in the frame its bundle is ready, as many as the frame has
// time for; the rest go on in the next frame, so no frame of the build stalls.
constexpr double kBuildFrameMs = 12;

// The wait of one build step: until the bundle is ready and the frame has time left.
WaitReady BuildStep(World& world, std::string bundle) {
  // The condition outlives this call, so it captures the world's pointer and its own copy of the
  // name. A ready bundle passes with 9 ms of the frame used, but at 12 ms or more it waits.
  World* w = &world;
  return WaitReady([w, bundle] { return BundleReady(bundle) && w->FrameWallMs() < kBuildFrameMs; });
}

// Returns a shared pointer, so the bundle stays alive for the whole expression that reads a record
// from it. Null for an unknown name; the routines call it right after BuildStep, which has already
// seen the bundle.
std::shared_ptr<Bundle> LoadedBundle(const std::string& name) {
  DataStorage* store = DataStorage::Get();
  const AssetConfig* config = store ? store->Find(name) : nullptr;
  return config ? config->bundle : nullptr;
}

void SetActiveBool(Animator* animator, bool value) {
  if (animator) animator->SetBool("Active", value);
}

// Skipping empty actions lets a control leave out what it doesn't need, and lets a default
// EntryActions or SlotActions pass through unchanged.
void Attach(Event& event, const Action& action) {
  if (action) event.AddListener(action);
}

}  // namespace

Component* CharacterMenu::GetLinkControl(const std::string& title) const {
  // Only the title is lowered: "Hair" finds the key "hair", while keys are stored as the
  // character's linkColors spell them. A missing entry and an expired control both give null.
  auto it = linkDict.find(ToLower(title));
  return it == linkDict.end() ? nullptr : it->second.get();
}

void CharacterMenu::Setup(std::shared_ptr<const CharacterSetting> character) {
  CategoryControls* controls = Controls();
  // Linked colours come before the entries, so GetLinkControl can already answer while DrawMenu
  // has the entry controls made. A record that fails to load is passed on as an empty reference.
  for (const std::string& name : character->linkColors) {
    Object* holder = world().CreateObject(stage_names::LinkColorObject(name));
    auto record = IoServices::BuiltIn().Load<LinkColor>(std::string(stage_records::kLinkColorFolder) + "/" + name);
    Component* control =
        controls ? controls->AddLinkColor(*holder, object().name(), name, record ? record.value() : AssetRef<LinkColor>())
                 : nullptr;
    linkDict[name] = Handle<Component>(control);
  }
  TabGroup* boxTemplate = customMenuBox.get();
  Handle<Object> templateObject = boxTemplate ? boxTemplate->object().handle() : Handle<Object>();
  // The template box is handed to DrawMenu and the field cleared, so that the first finished box
  // can take its place there.
  customMenuBox = {};
  StartRoutine(DrawMenu(std::move(character), templateObject, 0));
}

Routine CharacterMenu::DrawMenu(std::shared_ptr<const CharacterSetting> character, Handle<Object> boxTemplate,
                                std::size_t step) {
  // The step after the last category closes the build: with three categories, steps 0 to 2 draw
  // and step 3 removes the templates and sets ready_. A failed step returns without starting the
  // next, so ready_ stays false.
  if (step == character->categories.size()) {
    FinishCategories();
    if (Object* o = boxTemplate.get()) world().Destroy(o);
    ready_ = true;
    co_return;
  }
  Object* templateObject = boxTemplate.get();
  // Refers into the setting that this routine's shared pointer keeps alive, so it stays valid
  // across the waits. It must not be used after character is moved at the end.
  const CategorySetting& category = character->categories[step];
  TabBtn* categoryTab = CopyCategoryTab(category.icon, category.name);
  TabGroup* box = templateObject && categoryTab ? CopyEntryBox(*templateObject, *categoryTab) : nullptr;
  if (!box) {
    Log::Error("the character menu lacks its template category tab or entry box");
    co_return;
  }
  Handle<TabGroup> boxHandle(box);
  const std::string stage = GameControl::CurrentStage();
  const std::string categoryName = categoryTab->object().name();

  for (const MenuSetting& entry : category.customItems) {
    TabBtn* entryTab = CopyEntryTab(*boxHandle, entry.icon, categoryName + "." + entry.title);
    Object* target = world().CreateObject(stage_names::CategoryObject(entry.title));
    StageControl* controller = StageControl::Get();
    // The entry's sorting place becomes its z position; without a stage controller it is -1.
    int depth = controller ? controller->GetSort(entry.title) : -1;
    target->localPosition = {0, 0, static_cast<float>(depth)};
    Log::Info(entry.title);

    std::string bundleName = stage_names::CategoryBundle(stage, entry.title);
    // The bundle must be requested before the wait, because BuildStep only watches for it.
    if (DataStorage* store = DataStorage::Get()) store->ReloadAssetBundle(bundleName, nullptr);
    Handle<TabBtn> tabHandle(entryTab);
    Handle<Object> targetHandle(target);
    co_await BuildStep(world(), bundleName);
    // Either object may have been destroyed during the wait, so the raw pointers are fetched again
    // from their handles before use.
    entryTab = tabHandle.get();
    target = targetHandle.get();
    if (!entryTab || !target || !boxHandle) co_return;  // the scene is going away

    auto custom = LoadedBundle(bundleName)->LoadRecord<CustomItem>(stage_records::kCustomRecord);
    CategoryControls* controls = Controls();
    // Without controls or a readable record the tab stays, with no actions; only the unreadable
    // record is logged as an error.
    if (custom && controls) {
      AssetRef<CustomItem> record = custom.value();
      using Type = CustomItem::Type;
      EntryActions actions;
      switch (record->type) {
        case Type::Item:
          actions = controls->AddItemControl(*target, *this, record, {}, entry.title);
          break;
        case Type::Hair:
          actions = controls->AddItemControl(*target, *this, record, {"hair"}, entry.title);
          break;
        case Type::Eyebrow:
          actions = controls->AddItemControl(*target, *this, record, {"eyebrow"}, entry.title);
          break;
        case Type::Skin:
          actions = controls->AddSkinControl(*target, *this, record);
          actions.unloadAsset = nullptr;  // the skin stays loaded with its entry
          break;
        case Type::Eyes:
          actions = controls->AddEyeControl(*target, *this, record, entry.title);
          break;
        case Type::OldEye:
          break;  // a tab without actions
        default:  // a type this game does not know: a tab without actions, and the menu goes on
          Log::Info(entry.title + ": entry type " + std::to_string(static_cast<std::int32_t>(record->type)) +
                    " has no control");
          break;
      }
      Attach(entryTab->onTabSelected, actions.showList);
      Attach(entryTab->onTabDeSelected, actions.unloadAsset);
      if (actions.tabMade) actions.tabMade(*entryTab);
      // Eye entries get a second tab in the same box, driven by the eye control's own odd-eye
      // list. If the OddEye record fails to load, the tab is still made, with an empty icon.
      if (record->type == Type::Eyes) {
        auto oddEye = IoServices::BuiltIn().Load<OddEye>(stage_records::kOddEyePath);
        TabBtn* oddTab = CopyEntryTab(*boxHandle, oddEye ? oddEye.value()->icon : SpriteRef(), categoryName + ".OddEye");
        if (oddTab) Attach(oddTab->onTabSelected, actions.showOddEyeList);
      }
    } else if (!custom) {
      Log::Error(bundleName + " holds no readable Custom record: " + custom.error());
    }
    Log::Info(bundleName);
    // Reached for unreadable records too, so each request above that gets past its wait is paired
    // with an unload.
    if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(bundleName, false);
  }

  // Keeps the first finished box as the current one, unless UpdateCategory has already set another
  // while the menu was being built.
  if (!customMenuBox) customMenuBox = boxHandle;
  FinishBox(*boxHandle);
  // The next category starts only when this one is done, which keeps the tabs in the setting's
  // order.
  StartRoutine(DrawMenu(std::move(character), boxTemplate, step + 1));
}

Routine CharacterMenu::SetupBG(AssetRef<StageSetting> stageSetting) {
  // Run by the stage controller: the menu may go first.
  Handle<CharacterMenu> self(this);
  auto icons = IoServices::BuiltIn().Load<BGIcon>(stage_records::kBGIconPath);
  AssetRef<BGIcon> icon = icons ? icons.value() : AssetRef<BGIcon>();
  TabGroup* templateBox = customMenuBox.get();
  Handle<Object> boxTemplate = templateBox ? templateBox->object().handle() : Handle<Object>();
  TabBtn* categoryTab = CopyCategoryTab(icon ? icon->categoryIcon : SpriteRef(), "Background");
  TabGroup* box = boxTemplate && categoryTab ? CopyEntryBox(*boxTemplate.get(), *categoryTab) : nullptr;
  if (!box) {
    Log::Error("the background menu lacks its template category tab or entry box");
    co_return;
  }
  Handle<TabGroup> boxHandle(box);
  const std::string stage = GameControl::CurrentStage();
  const std::string categoryName = categoryTab->object().name();
  const SpriteRef slotIcons[] = {icon ? icon->bgIcon : SpriteRef(), icon ? icon->propsIcon : SpriteRef(),
                                 icon ? icon->effectIcon : SpriteRef()};

  for (std::size_t k = 0; k < stage_names::kBGSlots.size(); ++k) {
    const stage_names::BGSlot& slot = stage_names::kBGSlots[k];
    CategoryControls* controls = Controls();
    TabBtn* entryTab = CopyEntryTab(*boxHandle, SpriteRef(), categoryName + "." + std::string(slot.name));
    Object* target = world().CreateObject(std::string(slot.name));
    // Listed before the wait, so slotObjects already holds the slot while its bundle is loading.
    slotObjects.push_back(target->handle());
    SlotActions actions = controls ? controls->AddBGControl(*target) : SlotActions{};
    if (entryTab) {
      Attach(entryTab->onTabSelected, actions.showList);
      Attach(entryTab->onTabDeSelected, actions.unloadAsset);
      if (actions.tabMade) actions.tabMade(*entryTab);
    }
    Handle<TabBtn> tabHandle(entryTab);
    Handle<Object> targetHandle(target);

    const std::string shared(slot.name);
    if (DataStorage* store = DataStorage::Get()) store->ReloadAssetBundle(shared, nullptr);
    co_await BuildStep(world(), shared);
    // self is tested before any member is touched, since world() below would otherwise run on a
    // destroyed menu. The tab isn't tested here: the slot's items are made even without one.
    if (!self || !boxHandle || !targetHandle) co_return;
    // Shared items come first and the stage's own follow: with three shared and two own, the own
    // ones are at indices 3 and 4. An unreadable record just adds nothing.
    std::vector<Item> items;
    if (auto custom = LoadedBundle(shared)->LoadRecord<CustomBG>(stage_records::kCustomRecord))
      items = custom.value()->items;

    if (TabBtn* t = tabHandle.get())
      if (auto* image = t->object().GetComponent<ImgBtn>()) image->AddIcon(slotIcons[k]);
    targetHandle->localPosition = {0, 0, static_cast<float>(slot.Depth(stageSetting->sorting.size()))};

    std::string stageBundle;
    // slot.flag is a pointer to member that picks this slot's switch in the stage setting. When it
    // is off, stageBundle stays empty and only the shared items are used.
    if ((*stageSetting).*slot.flag) {
      stageBundle = slot.StageBundle(stage);
      if (DataStorage* store = DataStorage::Get()) store->ReloadAssetBundle(stageBundle, nullptr);
      co_await BuildStep(world(), stageBundle);
      if (!self || !boxHandle || !targetHandle) co_return;
      if (auto own = LoadedBundle(stageBundle)->LoadRecord<CustomBG>(stage_records::kCustomRecord))
        items.insert(items.end(), own.value()->items.begin(), own.value()->items.end());
    }
    if (actions.createItem) actions.createItem(*this, shared, stageBundle, std::move(items));
    // Runs the tab's deselection action once, after createItem has had the items, so the slot ends
    // up as if its tab had been left.
    if (actions.unloadAsset) actions.unloadAsset();
  }

  FinishBox(*boxHandle);
  FinishCategories();
  if (Object* o = boxTemplate.get()) world().Destroy(o);
  // Replaces the template's handle with the finished box before ready_ is set, so UpdateCategory
  // and ActiveCharacter then work on the real one.
  customMenuBox = boxHandle;
  ready_ = true;
}

// The old box's tab must be put in its deselected state before customMenuBox changes, because that
// field is the only way to reach it here. Empty handles on either side are skipped.
void CharacterMenu::UpdateCategory(Handle<TabGroup> box) {
  if (TabGroup* current = customMenuBox.get())
    if (TabBtn* shown = current->selectedTab.get()) shown->DeSelectedState();
  customMenuBox = box;
  if (TabGroup* next = box.get())
    if (TabBtn* tab = next->selectedTab.get()) tab->GetActiveSelect();
}

// The two panels are animated even when there is no current box; the box and its selected tab
// follow only if they exist.
void CharacterMenu::ActiveCharacter(bool active) {
  SetActiveBool(categoryPanel.get(), active);
  SetActiveBool(customMenuPanel.get(), active);
  TabGroup* box = customMenuBox.get();
  if (!box) return;
  SetActiveBool(box->object().GetComponent<Animator>(), active);
  TabBtn* tab = box->selectedTab.get();
  if (!tab) return;
  if (active)
    tab->GetActiveSelect();
  else
    tab->Deselect();
}

void CharacterMenu::GetActiveCategory() {
  if (TabGroup* group = categoryBox.get())
    if (TabBtn* tab = group->selectedTab.get()) tab->GetActiveSelect();
}

TabBtn* CharacterMenu::CopyCategoryTab(SpriteRef icon, const std::string& role) {
  TabGroup* group = categoryBox.get();
  // The selected tab serves as the template, so this must run before FinishCategories; afterwards
  // it would clone a real category tab. Null tells the caller that the template is missing.
  TabBtn* tabTemplate = group ? group->selectedTab.get() : nullptr;
  if (!tabTemplate) return nullptr;
  Object* copy = world().Instantiate(tabTemplate->object(), &group->object());
  copy->SetName(group->FreeName(object().name() + "." + role));
  copy->SetActive(true);
  TabBtn* tab = copy->GetComponent<TabBtn>();
  group->AddTab(tab);
  if (auto* image = copy->GetComponent<ImgBtn>()) image->AddIcon(icon);
  return tab;
}

TabGroup* CharacterMenu::CopyEntryBox(Object& boxTemplate, TabBtn& categoryTab) {
  Object* copy = world().Instantiate(boxTemplate, boxTemplate.parent());
  TabGroup* box = copy->GetComponent<TabGroup>();
  if (!box) return nullptr;
  Handle<Animator> animator(copy->GetComponent<Animator>());
  Handle<TabGroup> boxHandle(box);
  // The listeners hold handles rather than pointers, so a selection after the box or its animator
  // is gone finds null and does no harm. Selecting the category animates its box in and then makes
  // it current through UpdateCategory; deselecting only animates it out.
  categoryTab.onTabSelected.AddListener([animator] { SetActiveBool(animator.get(), true); });
  categoryTab.onTabSelected.AddListener(BindTo(this, [boxHandle](CharacterMenu& m) { m.UpdateCategory(boxHandle); }));
  categoryTab.onTabDeSelected.AddListener([animator] { SetActiveBool(animator.get(), false); });
  return box;
}

TabBtn* CharacterMenu::CopyEntryTab(TabGroup& box, SpriteRef icon, const std::string& name) {
  TabBtn* tabTemplate = box.selectedTab.get();
  if (!tabTemplate) return nullptr;
  Object* copy = world().Instantiate(tabTemplate->object(), &box.object());
  // FreeName is asked on the box that will hold the tab, before AddTab registers it there.
  copy->SetName(box.FreeName(name));
  copy->SetActive(true);
  TabBtn* tab = copy->GetComponent<TabBtn>();
  box.AddTab(tab);
  if (auto* image = copy->GetComponent<ImgBtn>()) image->AddIcon(icon);
  return tab;
}

// Call once per box, after its last CopyEntryTab: it destroys the tab those copies are made from.
// The first entry then becomes the selected one, or none if the box is empty.
void CharacterMenu::FinishBox(TabGroup& box) {
  if (TabBtn* tabTemplate = box.selectedTab.get()) box.world().Destroy(&tabTemplate->object());
  box.selectedTab = box.tabButtons.empty() ? Handle<TabBtn>() : box.tabButtons.front();
}

void CharacterMenu::FinishCategories() {
  TabGroup* group = categoryBox.get();
  if (!group) return;
  if (TabBtn* tabTemplate = group->selectedTab.get()) world().Destroy(&tabTemplate->object());
  // Must follow the destruction of the template, which is reachable here only through selectedTab;
  // an empty group ends with no selection.
  group->selectedTab = group->tabButtons.empty() ? Handle<TabBtn>() : group->tabButtons.front();
  // Its entries are the ones open when the menu first shows: the tab looks chosen.
  if (TabBtn* first = group->selectedTab.get()) first->GetSelectState();
}

}  // namespace plumora
