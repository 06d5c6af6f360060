/*
 * Carries the player's progress across scene switches: its object outlives them, the first run
 * begins with empty preferences and an empty bundle cache, and the preferences are saved at quit
 * and before both switches. A failed save leaves its reason in saveProblem, which TellSaveProblem
 * shows at most once and a later good save clears.
 */
#include "content/GameControl.h"

#include "records/SaveKeys.h"
#include "content/SceneControl.h"
#include "content/SceneNames.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/core/Log.h"
#include "widgets/Warning.h"

namespace plumora {

void GameControl::OnAwake() {
  // The topmost ancestor is what gets kept, so the whole hierarchy around this object survives
  // with it.
  Object* root = &object();
  while (root->parent()) root = root->parent();
  world().DontDestroyOnLoad(root);
}

void GameControl::Start() { FirstRunWipe(); }

void GameControl::FirstRunWipe() {
  Preferences& prefs = IoServices::Prefs();
  const std::string marker(SaveKeys::kFirstRunMarker);
  if (prefs.HasKey(marker)) {
    // Only its presence counts: a marker holding anything else is still a
    // marker, and wiping the player's choices for it would lose them all.
    if (!prefs.HoldsInt(marker) || prefs.GetInt(marker) != 0) {
      Log::Error("the first-run marker " + marker + " holds a value other than 0; it is set to 0 and nothing is wiped");
      prefs.SetInt(marker, 0);
    }
    return;
  }
  // Deleting comes before the marker is written, since DeleteAll would take the marker with it and
  // the next start would wipe again.
  prefs.DeleteAll();
  prefs.SetInt(marker, 0);
  if (auto problem = prefs.SaveProblem()) {
    saveProblem = *problem;
    Log::Error("Preferences cannot be saved (" + *problem + "); the bundle cache is kept");
    return;
  }
  IoServices::Cache().ClearAll();
}

void GameControl::SavePreferences() {
  Preferences& prefs = IoServices::Prefs();
  if (prefs.Save())
    saveProblem.clear();
  else
    saveProblem = prefs.lastError();
}

void GameControl::TellSaveProblem() {
  // With no dialog yet the flag stays false, so a later call can still tell the player.
  if (saveProblem.empty() || toldSaveProblem_ || !Warning::Instance) return;
  toldSaveProblem_ = true;
  Warning::Instance->CallWarning("Progress cannot be saved: " + saveProblem);
}

void GameControl::OnApplicationQuit() { SavePreferences(); }

void GameControl::GotoPlay(const std::string& stageName, Action unloadAssetAction) {
  // Set before the switch, so the play scene can read its stage through CurrentStage().
  currentStage = stageName;
  SavePreferences();
  if (SceneControl* flow = SceneControl::Get()) flow->OnLoadScene(kPlayScene, std::move(unloadAssetAction));
}

void GameControl::GoToMainMenu(Action unloadAssetAction) {
  SavePreferences();
  if (SceneControl* flow = SceneControl::Get()) flow->OnLoadScene(kMainMenuScene, std::move(unloadAssetAction));
}

std::string GameControl::CurrentStage() {
  GameControl* game = Get();
  return game ? game->currentStage : std::string();
}

}  // namespace plumora
