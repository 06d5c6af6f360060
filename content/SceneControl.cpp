/*
 * Plays the cover animation around a scene load: OnLoadScene covers the screen, waits
 * transitionTime and loads, and the cover then stays until CallEndLoadScene is called from
 * outside.
 */
#include "content/SceneControl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace plumora {

void SceneControl::Cover() {
  Animator* anim = transition.get();
  if (!anim) return;
  anim->object().SetActive(true);
  // A leftover End trigger could uncover the screen right after Start; EndRoutine clears Start for
  // the same reason.
  anim->ResetTrigger("End");
  anim->SetTrigger("Start");
}

void SceneControl::OnLoadScene(const std::string& newSceneName, Action unloadAssetAction) {
  Cover();
  StartRoutine(LoadRoutine(newSceneName, std::move(unloadAssetAction)));
}

Routine SceneControl::LoadRoutine(std::string newSceneName, Action unloadAssetAction) {
  co_await WaitSeconds(transitionTime);
  if (unloadAssetAction) unloadAssetAction();
  auto load = world().LoadSceneAsync(newSceneName);
  if (!load) co_return;  // the engine has logged the unknown name
  while (!load->isDone) co_await NextFrame();
}

void SceneControl::CallLoadScene() { Cover(); }

void SceneControl::CallEndLoadScene() { StartRoutine(EndRoutine()); }

Routine SceneControl::EndRoutine() {
  if (Animator* anim = transition.get()) {
    anim->ResetTrigger("Start");
    anim->SetTrigger("End");
  }
  co_await WaitSeconds(transitionTime);
  // The animator is looked up again because it may have gone during the wait.
  if (Animator* anim = transition.get()) anim->object().SetActive(false);
  onUncovered.Invoke();
}

}  // namespace plumora
