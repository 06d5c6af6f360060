#pragma once
// Every scene switch, behind a full-screen transition cover driven by an
// animator ("Start" covers, "End" uncovers): cover, wait, run the leaving
// scene's action, load the new scene; the new scene uncovers the screen when
// its first content is shown.
//
// Made in the start scene on an object that survives scene switches.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/ui/Animator.h"

namespace plumora {

class SceneControl : public SceneSingleton<SceneControl> {
 public:
  // Seconds each half of a transition is waited for.
  static constexpr float transitionTime = 0.5f;

  // The animator of the cover; set in the scene. Its object is the cover.
  Handle<Animator> transition;

  // Runs after every uncovering, once the cover is hidden (the banner
  // advertisement reloads here).
  Event onUncovered;


  // Covers the screen, waits, runs the action (if any), loads the scene.
  void OnLoadScene(const std::string& newSceneName, Action unloadAssetAction);
  // Covers the screen without switching.
  void CallLoadScene();
  // Uncovers the screen.
  void CallEndLoadScene();

 private:
  void Cover();
  Routine LoadRoutine(std::string newSceneName, Action unloadAssetAction);
  Routine EndRoutine();
};

}  // namespace plumora
