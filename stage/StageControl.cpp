/*
 * Builds the stage in one long coroutine, then routes tab choices, mode switches and unloading.
 * GetReady requests the bundles and passes the settings bundle through CallDrawStage to DrawStage,
 * which has a tab and a menu copied per character and waits for each menu's ready() before going
 * on. The central shared state is characterMenu: it holds the template until a tab's MakeCurrent
 * listener replaces it, and GoToColor and GoToCustom act on whatever it holds at that moment.
 * AddAssetsList has to run before GetReady, which fetches ahead only the names it finds in
 * `assets`.
 */
#include "stage/StageControl.h"

#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/UpdateStage.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/IoServices.h"
#include "engine/io/Resources.h"
#include "engine/render/RenderDevice.h"
#include "stage/ResetStage.h"
#include "records/StageNames.h"
#include "records/StageRecords.h"
#include "widgets/ImgBtn.h"
#include "widgets/Warning.h"

namespace plumora {

Action StageControl::MakeCurrent(CharacterMenu* menu) {
  // The listener holds a weak handle, so a menu destroyed in the meantime makes the current menu
  // null instead of dangling.
  Handle<CharacterMenu> target(menu);
  return BindTo(this, [target](StageControl& s) { s.UpdateCharacter(target.get()); });
}

std::string StageControl::SettingBundle() const {
  return stage_names::StageSettingBundle(GameControl::CurrentStage());
}

void StageControl::AddAssetsList(std::vector<std::string> names) { assets = std::move(names); }

void StageControl::GetReady() {
  Log::Info("GetReady");
  DataStorage* store = DataStorage::Get();
  if (!store) return;
  // Every bundle of the build on its way at once, opened and decoded on every
  // core; the menus still take them one by one, in their order, as they come.
  std::vector<std::pair<std::string, std::string>> all;
  const std::string stage = ToLower(GameControl::CurrentStage());
  all.emplace_back(SettingBundle(), SaveKeys::StageBundlePath(stage, SettingBundle()));
  if (assets)
    for (const std::string& name : *assets) all.emplace_back(name, SaveKeys::StageBundlePath(stage, name));
  // The slot bundles are shared between stages, so their path is the bare name and does not go
  // through StageBundlePath.
  for (const auto& slot : stage_names::kBGSlots) all.emplace_back(std::string(slot.name), std::string(slot.name));
  store->FetchAhead(all, {.manifests = false, .downloads = true, .decode = true});
  store->ReloadAssetBundle(
      SettingBundle(), BindTo(this, [](StageControl& s, std::shared_ptr<Bundle> b) { s.CallDrawStage(b); }));
}

void StageControl::CallDrawStage(std::shared_ptr<Bundle> bundle) {
  Log::Info("CallDrawStage");
  StartRoutine(DrawStage(std::move(bundle)));
}

Routine StageControl::DrawStage(std::shared_ptr<Bundle> bundle) {
  // Its pictures decoded on the workers first, not on this thread by the read.
  co_await WaitReady([bundle] {
    bundle->DecodeAhead();
    return bundle->DecodedAhead();
  });
  auto record = bundle->LoadRecord<StageSetting>(stage_records::kStageRecord);
  if (!record) {
    // The build ends here, before any copy is made: both templates stay in place and isPlay stays
    // false.
    Log::Error("the stage settings hold no readable Stage record: " + record.error());
    co_return;
  }
  AssetRef<StageSetting> stage = record.value();
  // Set before the first menu is made, because GetSort reads it to give the category objects their
  // depth.
  sorting = stage->sorting;

  for (const CharacterSetting& character : stage->characters) {
    // Shares the stage record's ownership: the menu keeps what it reads alive.
    std::shared_ptr<const CharacterSetting> shared(stage.Shared(), &character);
    Handle<CharacterMenu> menu(CreateCharacter(shared));
    co_await WaitReady([menu] { return menu.get() && menu->ready(); });
  }
  // Made after the loop so that its tab comes last; with no characters it is the first tab and the
  // one selected below.
  Handle<CharacterMenu> bg(LoadedMainBG(stage));
  co_await WaitReady([bg] { return bg.get() && bg->ready(); });
  // Drawn whole before the screen opens on it: with uploads spread over
  // frames, the pictures made last are uploaded in the frames after.
  if (RenderDevice* device = RenderDevice::Current(); device && device->SpreadsUploads())
    co_await WaitUntil([] { return RenderDevice::CaughtUp(); });

  if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(SettingBundle(), false);
  // Appended after the menus have added their actions, so it runs after them and the current menu
  // lists its items again with the defaults in place. The menu is looked up when the action runs,
  // since characterMenu still holds the template now.
  if (ResetStage* reset = ResetStage::Get())
    reset->resetActions.push_back(BindTo(this, [](StageControl& s) {
      if (CharacterMenu* current = s.characterMenu.get()) current->ActiveCharacter(true);
    }));
  TabGroup* group = characterGroup.get();
  // Until a tab is selected, characterMenu and selectedTab still name the templates. Both have to
  // go before GetActiveSelect below: selecting a tab makes its menu the current one, and this line
  // would then destroy the first character's menu.
  if (CharacterMenu* menuTemplate = characterMenu.get()) world().Destroy(&menuTemplate->object());
  if (group)
    if (TabBtn* tabTemplate = group->selectedTab.get()) world().Destroy(&tabTemplate->object());
  if (group && !group->tabButtons.empty())
    if (TabBtn* first = group->tabButtons.front().get()) first->GetActiveSelect();
  // One character plus the background makes 2 tabs and keeps the group shown; the background alone
  // makes 1, which leaves nothing to choose between.
  if (group && group->tabButtons.size() < 2) group->object().SetActive(false);
  if (showInterstitial) showInterstitial();
  if (auto* screen = object().GetComponent<UpdateStage>()) screen->End();
  for (const Handle<Object>& o : shownWhenBuilt)
    if (Object* shown = o.get()) shown->SetActive(true);
  // Runs after the first tab is selected, so characterMenu already names a built menu and no
  // longer the template.
  const bool looked = lookOnBuild && lookOnBuild();
  if (ResetStage* reset = ResetStage::Get()) {
    // Either branch leaves the played key written, so the next visit counts as a later one even
    // when a look skipped the question.
    if (looked)
      reset->MarkPlayed();
    else
      reset->CallReset();
  }
  isPlay = true;
}

std::pair<TabBtn*, CharacterMenu*> StageControl::CopyCharacter(SpriteRef icon, const std::string& name) {
  TabGroup* group = characterGroup.get();
  TabBtn* tabTemplate = group ? group->selectedTab.get() : nullptr;
  CharacterMenu* menuTemplate = characterMenu.get();
  if (!tabTemplate || !menuTemplate) {
    Log::Error("the play scene lacks its template character tab or menu");
    return {nullptr, nullptr};
  }
  // "GirlTab" and the menu "Girl"; a second "Girl" gets "GirlTab#2" and "Girl#2".
  const std::string tabName = group->FreeName(name + "Tab");
  Object* tabObject = world().Instantiate(tabTemplate->object(), tabTemplate->object().parent());
  tabObject->SetName(tabName);
  tabObject->SetActive(true);
  if (auto* image = tabObject->GetComponent<ImgBtn>()) image->AddIcon(icon);
  Object* menuObject = world().Instantiate(menuTemplate->object(), menuTemplate->object().parent());
  // Skips the name and the 3 letters of "Tab", leaving what FreeName added: for "GirlTab#2", 4 + 3
  // = 7 characters are dropped and "#2" remains. FreeName must therefore keep the wanted name as a
  // prefix.
  menuObject->SetName(name + tabName.substr(name.size() + 3));
  menuObject->SetActive(true);
  TabBtn* tab = tabObject->GetComponent<TabBtn>();
  group->AddTab(tab);
  return {tab, menuObject->GetComponent<CharacterMenu>()};
}

CharacterMenu* StageControl::CreateCharacter(std::shared_ptr<const CharacterSetting> character) {
  Log::Info("CreateCharacter");
  auto [tab, menu] = CopyCharacter(character->icon, character->name);
  if (!tab || !menu) return nullptr;
  tab->onTabSelected.AddListener(Bind(menu, &CharacterMenu::ActiveCharacter, true));
  // Added before GoToCustom, which shows the menu that characterMenu holds; the other way round,
  // leaving colour mode would show the previous character's menu.
  tab->onTabSelected.AddListener(MakeCurrent(menu));
  tab->onTabSelected.AddListener(Bind(this, &StageControl::GoToCustom));
  tab->onTabDeSelected.AddListener(Bind(menu, &CharacterMenu::ActiveCharacter, false));
  menu->Setup(std::move(character));
  return menu;
}

CharacterMenu* StageControl::LoadedMainBG(AssetRef<StageSetting> stage) {
  Log::Info("LoadedMainBG");
  auto icons = IoServices::BuiltIn().Load<BGIcon>(stage_records::kBGIconPath);
  // An unreadable icon record yields an empty sprite, and the background menu is built all the
  // same.
  SpriteRef icon = icons ? icons.value()->categoryIcon : SpriteRef();
  auto [tab, menu] = CopyCharacter(icon, std::string(stage_names::kBGMenu));
  if (!tab || !menu) return nullptr;
  // No GoToCustom: choosing the background in colour mode keeps colour mode on.
  tab->onTabSelected.AddListener(Bind(menu, &CharacterMenu::ActiveCharacter, true));
  tab->onTabSelected.AddListener(MakeCurrent(menu));
  tab->onTabDeSelected.AddListener(Bind(menu, &CharacterMenu::ActiveCharacter, false));
  backgroundMenu = Handle<CharacterMenu>(menu);
  // SetupBG is a coroutine, so it may still be running when the menu is returned; DrawStage waits
  // for ready().
  StartRoutine(menu->SetupBG(std::move(stage)));
  return menu;
}

int StageControl::GetSort(const std::string& custom) const {
  return stage_names::CategoryDepth(sorting, custom);
}

Object* StageControl::CreateItemBtn() {
  Object* prefab = itemBtnPrefab.get();
  TabGroup* box = itemBox.get();
  // Null when the prefab or the item box is gone, so a caller has to check before filling the
  // button.
  if (!prefab || !box) return nullptr;
  Object* button = world().Instantiate(*prefab, &box->object());
  button->SetActive(true);
  box->AddTab(button->GetComponent<TabBtn>());
  return button;
}

void StageControl::ClearItemBtn() {
  if (TabGroup* box = itemBox.get()) box->ClearButton();
}

void StageControl::RemoveSelected() {
  if (TabGroup* box = itemBox.get()) box->ResetSelected();
}

namespace {

// A button of the item box that runs `action`, shown only while it has one.
void Offer(Button* button, Action action) {
  if (!button) return;
  // One button serves category after category, so the previous action goes first; otherwise a
  // click would run both.
  button->onClick.RemoveAllListeners();
  // Read before the move below, since a moved-from action no longer tells reliably whether it held
  // anything.
  bool shown = static_cast<bool>(action);
  if (shown) button->onClick.AddListener(std::move(action));
  button->object().SetActive(shown);
}

}  // namespace

void StageControl::ActiveTakeOff(Action action) { Offer(removeBtn.get(), std::move(action)); }

void StageControl::ActiveLock(Action toggle, bool locked) {
  Offer(lockBtn.get(), std::move(toggle));
  // The look is set apart from the action, so ShowLocked alone can change it later while the
  // toggle stays bound.
  ShowLocked(locked);
}

void StageControl::ShowLocked(bool locked) {
  if (Object* look = lockedLook.get()) look->SetActive(locked);
}

void StageControl::GoToCustom() {
  // Character tabs call this on selection; outside colour mode it stops here, and the tab's own
  // ActiveCharacter listener is what shows the menu.
  if (!isColorMode) return;
  isColorMode = false;
  for (auto& panel : colorPanels)
    if (Animator* a = panel.get()) a->SetBool("Active", false);
  if (Object* o = colorMode.get()) o->SetActive(false);
  if (CharacterMenu* menu = characterMenu.get()) menu->ActiveCharacter(true);
}

void StageControl::GoToColor() {
  if (isColorMode) return;
  isColorMode = true;
  for (auto& panel : colorPanels)
    if (Animator* a = panel.get()) a->SetBool("Active", true);
  if (Object* o = colorMode.get()) o->SetActive(true);
  // Hides the menu but leaves characterMenu as it is, so GoToCustom can bring back the same menu,
  // or the one chosen since.
  if (CharacterMenu* menu = characterMenu.get()) menu->ActiveCharacter(false);
}

// Only records the menu; showing and hiding are left to the tab listeners. Null leaves no current
// menu, and the mode switches then change just the colour panels and the colorMode object.
void StageControl::UpdateCharacter(CharacterMenu* getCurrent) { characterMenu = Handle<CharacterMenu>(getCurrent); }

void StageControl::ShowBackgroundSlots(bool shown) {
  // Does nothing before the background menu is made or while it has no slots yet.
  if (CharacterMenu* menu = backgroundMenu.get())
    for (const Handle<Object>& slot : menu->slotObjects)
      if (Object* o = slot.get()) o->SetActive(shown);
}

void StageControl::GotoMainMenu() {
  if (Warning* dialog = Warning::Get())
    dialog->CallAskWarning("Go to main menu ?", Bind(this, &StageControl::UnloadAssetsAndQuit), nullptr);
}

void StageControl::UnloadAssetsAndQuit() {
  // UnloadAll is handed on as a callback and not called here, so GameControl decides when the
  // bundles go.
  if (GameControl* game = GameControl::Get()) game->GoToMainMenu(Bind(this, &StageControl::UnloadAll));
}

void StageControl::UnloadAll() {
  DataStorage* store = DataStorage::Get();
  if (!store) return;
  // Loading stops first on both components, so that no routine of theirs brings a bundle back
  // after it has been unloaded.
  store->StopAllRoutines();
  if (auto* screen = object().GetComponent<UpdateStage>()) screen->StopAllRoutines();
  // The name is derived from GameControl::CurrentStage(), which must still be this stage when
  // UnloadAll runs.
  store->UnloadAssetBundle(SettingBundle(), true);
  if (!assets) return;
  for (const auto& slot : stage_names::kBGSlots) store->UnloadAssetBundle(std::string(slot.name), true);
  for (const std::string& name : *assets) store->ClearAsset(name);
}

void StageControl::OnApplicationFocus(bool hasFocus) {
  // isPlay is set at the very end of DrawStage, so regaining focus during the build shows no ad.
  if (hasFocus && isPlay && callShowAppAd) callShowAppAd();
}

void StageControl::OnApplicationQuit() { UnloadAll(); }

}  // namespace plumora
