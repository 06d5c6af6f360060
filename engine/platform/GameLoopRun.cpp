// GameLoop::Run on the desktop: the loop owns the thread and paces itself.
// (The web build's Run hands Step to the browser's animation frames instead:
// web/platform/WebGameLoopRun.cpp.)
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/platform/GameLoop.h"

namespace plumora {

int GameLoop::Run() {
  if (!Prepare()) return status_;
  // Frames at the display's rate: with vsync the swap already waits and the
  // timer finds its time up; without it (offscreen, some drivers) the timer
  // keeps the loop from drawing frames back to back.
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / std::max(1, platform_.refreshRate())));
  auto next = Clock::now();
  while (Step()) {
    next += period;
    auto now = Clock::now();
    if (next <= now) {
      next = now;  // a slow frame: go on at once, and do not hurry to catch up
    } else {
      std::this_thread::sleep_until(next);
    }
  }
  return status_;
}

}  // namespace plumora
