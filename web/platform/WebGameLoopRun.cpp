// GameLoop::Run on the web: the browser owns the thread. Each animation frame
// runs one Step, then the worker pool's queued jobs within what is left of a
// frame's budget; the loop stops once the run is over.
#include <emscripten.h>

#include "engine/io/WorkerPool.h"
#include "engine/platform/GameLoop.h"

namespace plumora {
namespace {

// Of a 60 Hz frame's 16.7 ms, what pool jobs may take after the frame's own work.
constexpr auto kPoolBudget = std::chrono::milliseconds(8);

void OneFrame(void* loop) {
  auto* self = static_cast<GameLoop*>(loop);
  bool goOn = self->Step();
  WorkerPool::Shared().RunQueued(kPoolBudget);
  if (!goOn) emscripten_cancel_main_loop();
}

}  // namespace

int GameLoop::Run() {
  if (!Prepare()) return status_;
  // 0 frames a second: at the browser's animation frames. Not simulating an
  // infinite loop: Run returns, and the page's main with it.
  emscripten_set_main_loop_arg(OneFrame, this, 0, false);
  return status_;
}

}  // namespace plumora
