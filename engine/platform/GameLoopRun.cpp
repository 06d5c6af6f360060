// GameLoop::Run on the desktop: the loop owns the thread and paces itself.
// (The web build's Run hands Step to the browser's animation frames instead:
// web/platform/WebGameLoopRun.cpp.)
#include "engine/platform/FramePacer.h"
#include "engine/platform/GameLoop.h"

namespace plumora {

int GameLoop::Run() {
  if (!Prepare()) return status_;
  FramePacer pacer(world_.mainQueue(), platform_.refreshRate());
  while (Step()) pacer.Wait();
  return status_;
}

}  // namespace plumora
