#include "content/GameControl.h"

#include "catalogue/SaveKeys.h"
#include "content/SceneControl.h"
#include "content/SceneNames.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"

namespace plumora {

void GameControl::OnAwake() {
  Object* root = &object();
  while (root->parent()) root = root->parent();
  world().DontDestroyOnLoad(root);
}

void GameControl::Start() { FirstRunWipe(); }

void GameControl::FirstRunWipe() {
  Preferences& prefs = IoServices::Prefs();
  const std::string marker(SaveKeys::kFirstRunMarker);
  if (prefs.HasKey(marker)) return;
  prefs.DeleteAll();
  prefs.SetInt(marker, 0);
  IoServices::Cache().ClearAll();
}

void GameControl::OnApplicationQuit() { IoServices::Prefs().Save(); }

void GameControl::GotoPlay(const std::string& stageName) {
  currentStage = stageName;
  IoServices::Prefs().Save();
  if (SceneControl* flow = SceneControl::Get()) flow->OnLoadScene(kPlayScene, nullptr);
}

void GameControl::GoToMainMenu(Action unloadAssetAction) {
  IoServices::Prefs().Save();
  if (SceneControl* flow = SceneControl::Get()) flow->OnLoadScene(kMainMenuScene, std::move(unloadAssetAction));
}

}  // namespace plumora
