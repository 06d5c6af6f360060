#pragma once
// What must survive a scene switch (the stage being played, whether the main
// menu should open its note), the first-run wipe, the save moments of the
// preferences store, and the switches between the main menu and the play scene.
//
// Made in the start scene on an object that survives scene switches.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"

namespace plumora {

class GameControl : public SceneSingleton<GameControl> {
 public:
  // The stage being played or last played in this run, exactly as handed to
  // GotoPlay; empty until a stage has been chosen.
  std::string currentStage;
  // currentStage of the game control; empty (and the missing control
  // reported) when there is none.
  static std::string CurrentStage();
  // The main menu should open its note popup once.
  bool callNote = false;

  void OnAwake() override;
  void Start() override;  // the first-run wipe
  void OnApplicationQuit() override;

  // `unloadAssetAction` (may be empty) runs once the screen is covered,
  // before the load: leaving a stage for another one unloads it there.
  void GotoPlay(const std::string& stageName, Action unloadAssetAction = nullptr);
  // `unloadAssetAction` runs once the screen is covered, before the load.
  void GoToMainMenu(Action unloadAssetAction);

  // When the marker key is missing: every key deleted, the marker set to 0 and
  // the whole bundle cache cleared. The store is not saved here. When the store
  // cannot be saved at all (a read-only or full data folder) the marker would
  // never reach the device and every start would be a first run: the cache is
  // then kept (every cached bundle is verified when opened) and the problem is
  // noted for TellSaveProblem. A present marker of any other value counts as
  // present: it is set back to 0 and nothing is wiped.
  void FirstRunWipe();

  // Saves the preferences store; a failure is noted for TellSaveProblem.
  void SavePreferences();
  // Once per run, when saving failed or cannot work: a notice on the dialog
  // telling the player that progress cannot be saved, and why.
  void TellSaveProblem();

  // Why the store cannot be saved; empty while it can.
  std::string saveProblem;

 private:
  bool toldSaveProblem_ = false;
};

}  // namespace plumora
