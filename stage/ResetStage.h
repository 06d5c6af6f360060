#pragma once
// The stage reset: while the stage is built every control and linked colour
// appends one action to the reset list; on every visit after the first the
// player is asked "Would you like to [RESET] character ?" and a yes runs the
// list, one action per frame, under the transition cover. No saved key is
// deleted: each action writes its part's defaults through the usual keys.
//
// Ownership: a component of the play scene; its object is destroyed once the
// question is answered (after the reset, on a yes). On a first visit it stays,
// idle.
// \threadsafety main thread only.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"

namespace plumora {

class ResetStage : public SceneSingleton<ResetStage> {
 public:
  // The stage reset of the current play scene; null once the question is answered.
  static inline ResetStage*& instance = Instance;

  // Appended to while the stage is built; nothing removes from it.
  std::vector<Action> resetActions;

  // First visit: writes stage + "_save" = 0 and asks nothing. Later visits:
  // the question, yes starting GetReset, no GetEnd.
  void CallReset();
  // Covers the screen, waits 0.5 s, runs each action in its own frame, waits
  // 0.5 s, uncovers and ends.
  Routine GetReset();
  // Destroys this component's object.
  void GetEnd();
};

}  // namespace plumora
