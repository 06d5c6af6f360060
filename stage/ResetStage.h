#pragma once
// The stage reset: while the stage is built every control and linked colour
// appends one action to the reset list; on every visit after the first the
// player is asked "Would you like to [RESET] character ?" and a yes runs the
// list, one action per frame, under the transition cover. The top bar's
// Reset asks the same question at any time. No saved key is deleted: each
// action writes its part's defaults through the usual keys, and the whole
// run is one step of the look's undo history (onResetBegin / onResetEnd).
//
// Ownership: a component of the play scene, kept for the whole visit so
// that the reset list can run again.
// \threadsafety main thread only.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"

namespace plumora {

class ResetStage : public SceneSingleton<ResetStage> {
 public:
  // The stage reset of the current play scene.
  static inline ResetStage*& instance = Instance;

  // Appended to while the stage is built; nothing removes from it.
  std::vector<Action> resetActions;
  // Fired before the first action of a reset and after its last.
  Event onResetBegin;
  Event onResetEnd;

  // First visit: writes stage + "_save" = 0 and asks nothing. Later visits: AskReset.
  void CallReset();
  // Writes stage + "_save" = 0 when it is missing; true when it was (a first visit).
  bool MarkPlayed();
  // The question, yes starting GetReset, no GetEnd; nothing while a question
  // or a reset is under way.
  void AskReset();
  // Covers the screen, waits 0.5 s, runs each action in its own frame, waits
  // 0.5 s, uncovers and ends.
  Routine GetReset();
  // The question is answered (and a reset run to its end).
  void GetEnd();
  // A question is shown or a reset is running.
  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
};

}  // namespace plumora
