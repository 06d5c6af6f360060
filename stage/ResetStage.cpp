/*
 * Asks for and runs a reset of the whole stage. CallReset uses a saved key to tell a first visit
 * from a later one and passes later ones to AskReset, whose yes starts the GetReset coroutine.
 * busy_ spans question and run: AskReset raises it, and both answers end in GetEnd, which lowers
 * it.
 */
#include "stage/ResetStage.h"

#include "records/SaveKeys.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "widgets/Warning.h"

namespace plumora {

void ResetStage::CallReset() {
  if (!MarkPlayed()) AskReset();
}

bool ResetStage::MarkPlayed() {
  std::string key = SaveKeys::PlayedBefore(GameControl::CurrentStage());
  Preferences& prefs = IoServices::Prefs();
  // Only the key's presence counts, so the stored 0 already marks the stage as played.
  if (prefs.HasKey(key)) return false;
  prefs.SetInt(key, 0);
  return true;
}

void ResetStage::AskReset() {
  Warning* dialog = Warning::Get();
  if (!dialog || busy_) return;
  busy_ = true;
  dialog->CallAskWarning("Would you like to [RESET] character ?",
                         BindTo(this, [](ResetStage& r) { r.StartRoutine(r.GetReset()); }),
                         Bind(this, &ResetStage::GetEnd));
}

Routine ResetStage::GetReset() {
  busy_ = true;
  if (SceneControl* flow = SceneControl::Get()) flow->CallLoadScene();
  co_await WaitSeconds(0.5);
  onResetBegin.Invoke();
  // Actions may append (they never should); index so that a growing list is safe.
  for (std::size_t i = 0; i < resetActions.size(); ++i) {
    // A copy, because an action that appends may reallocate the vector and destroy the element it
    // is running from.
    Action action = resetActions[i];
    if (action) action();
    co_await NextFrame();
  }
  onResetEnd.Invoke();
  co_await WaitSeconds(0.5);
  if (SceneControl* flow = SceneControl::Get()) flow->CallEndLoadScene();
  GetEnd();
}

void ResetStage::GetEnd() { busy_ = false; }

}  // namespace plumora
