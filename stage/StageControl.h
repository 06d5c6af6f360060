#pragma once
// The play scene's controller. Once the stage download screen has made sure
// every bundle of the stage is present, it reads the stage record and builds
// the stage: one character tab and menu per character, strictly one after
// another, and last the background tab and menu; then it selects the first
// character, closes the download screen and asks the reset question. While
// the stage is played it switches between custom mode (the current menu
// shown) and colour mode (the colour panels shown), owns the take-off button
// and the item box that the category controls fill, gives every category its
// depth, and leads back to the main menu, unloading the stage's bundles.
//
// Ownership: a component of the play scene; every reference is weak and set
// in the scene. `controls` makes the category controls (shared with the scene
// builder that sets it).
// \threadsafety main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/io/AssetRef.h"
#include "engine/ui/Animator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "stage/CategoryControls.h"
#include "stage/CharacterMenu.h"
#include "records/StageSetting.h"
#include "widgets/TabGroup.h"

namespace plumora {

class Bundle;

class StageControl : public SceneSingleton<StageControl> {
 public:

  bool isPlay = false;
  // The stage's bundles (AddAssetsList); none until given.
  std::optional<std::vector<std::string>> assets;
  std::vector<std::string> sorting;
  // Set in the scene: no buttons listed; selectedTab is the template character tab.
  Handle<TabGroup> characterGroup;
  // The template character menu, then the current menu.
  Handle<CharacterMenu> characterMenu;
  std::vector<Handle<Animator>> colorPanels;  // bool "Active"
  Handle<Object> colorMode;                   // shown in colour mode only
  bool isColorMode = false;
  Handle<Button> removeBtn;                   // the take-off button
  Handle<Button> lockBtn;                     // the Lock toggle of the shown category
  Handle<Object> lockedLook;                  // shown on the Lock toggle while it is locked
  // Hidden until the stage is built (undo, redo, reset, shuffle): nothing to act on before.
  std::vector<Handle<Object>> shownWhenBuilt;
  // The background menu, once made.
  Handle<CharacterMenu> backgroundMenu;
  Handle<ScrollRect> itemScroll;
  Handle<RectTransform> itemContentPanel;
  Handle<Object> itemBtnPrefab;               // with a TabBtn and an ImgBtn
  Handle<TabGroup> itemBox;
  // Makes the controls behind the entries; set in the scene.
  std::shared_ptr<CategoryControls> controls;
  // Advertising, set in the scene while no advertising controller exists:
  // after the stage is built, and on regaining focus during play.
  Action showInterstitial;
  Action callShowAppAd;
  // Set in the scene: runs once the stage is built, before the reset
  // question; true when it put a look on (a look code), which then needs no question.
  std::function<bool()> lookOnBuild;

  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationQuit() override;

  // Every category bundle of the stage and each stage background bundle whose
  // flag is set, in the order the stage record lists them.
  void AddAssetsList(std::vector<std::string> names);
  // Called once the stage settings bundle and every bundle of AddAssetsList
  // are registered in the content store in a version the bundle cache holds.
  void GetReady();
  // The position of the first entry of `sorting` equal to the title; -1 when none.
  int GetSort(const std::string& custom) const;
  // A copy of itemBtnPrefab in the item box, active and added to it.
  Object* CreateItemBtn();
  void ClearItemBtn();
  void RemoveSelected();
  // The take-off button runs `action` (shown), or is hidden when none.
  void ActiveTakeOff(Action action);
  // The Lock toggle runs `toggle` and shows `locked` (shown), or is hidden when none.
  void ActiveLock(Action toggle, bool locked);
  void ShowLocked(bool locked);
  void GoToColor();
  void GoToCustom();
  void UpdateCharacter(CharacterMenu* getCurrent);
  // Shows or hides the background menu's slots (a picture without its background).
  void ShowBackgroundSlots(bool shown);
  // Asks "Go to main menu ?".
  void GotoMainMenu();
  // Stops the loading, unloads the stage settings, the shared background
  // bundles and every stage bundle with their records (forgotten by the store).
  void UnloadAll();

 private:
  void CallDrawStage(std::shared_ptr<Bundle> bundle);
  Routine DrawStage(std::shared_ptr<Bundle> bundle);
  CharacterMenu* CreateCharacter(std::shared_ptr<const CharacterSetting> character);
  CharacterMenu* LoadedMainBG(AssetRef<StageSetting> stage);
  // A copy of the template character tab showing the icon, named `name` +
  // "Tab", and of the template menu named `name`; the tab is added to characterGroup.
  std::pair<TabBtn*, CharacterMenu*> CopyCharacter(SpriteRef icon, const std::string& name);
  // The tab action that makes `menu` the current one.
  Action MakeCurrent(CharacterMenu* menu);
  void UnloadAssetsAndQuit();
  std::string SettingBundle() const;
};

}  // namespace plumora
