#pragma once
// Paces a desktop loop's frames at the display's rate. Without vsync
// (offscreen, some drivers) the timer keeps the loop from drawing frames back
// to back; with it the swap already waits and the timer finds its time up.
// An answer posted with MainQueue::PostAndWake (the network's last one in
// flight) ends the wait early: its frame takes the tick's place, and the next
// tick is a period after it, so the loop still runs no faster than the display.
//
// \threadsafety main thread only; `queue` must outlive the pacer.

#include <algorithm>
#include <chrono>

#include "engine/core/MainQueue.h"

namespace plumora {

class FramePacer {
 public:
  using Clock = MainQueue::Clock;

  FramePacer(MainQueue& queue, int rate)
      : queue_(queue),
        period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / std::max(1, rate)))),
        next_(Clock::now()) {}

  // Call after each frame: returns when the next one is due. A slow frame
  // goes on at once and does not hurry to catch up. \returns true when a
  // woken answer cut the wait short.
  bool Wait() {
    next_ += period_;
    const auto now = Clock::now();
    if (next_ <= now) {
      next_ = now;
      return false;
    }
    if (!queue_.WaitUntil(next_)) return false;
    next_ = Clock::now();
    return true;
  }

 private:
  MainQueue& queue_;
  Clock::duration period_;
  Clock::time_point next_;
};

}  // namespace plumora
