#pragma once
// The hand-over point from worker threads to the main thread. Workers Post
// completions; the frame drains them at one fixed step (after platform events,
// before Start/Update), so every completion action runs on the main thread.
//
// A completion somebody is waiting on with nothing else to do (the last
// answer of a download) can be posted with PostAndWake: a loop sleeping until
// its next tick in WaitUntil then starts its frame at once instead.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace plumora {

class MainQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // \threadsafety any thread.
  void Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(action));
  }

  // Post, and wakes the main thread's WaitUntil: the action should not wait
  // for the loop's next tick. \threadsafety any thread.
  void PostAndWake(std::function<void()> action) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(action));
      wake_ = true;
    }
    woken_.notify_one();
  }

  // Runs every action posted before the call, in posting order. Actions posted
  // while draining run at the next drain. \threadsafety main thread only.
  // \returns the number of actions run.
  std::size_t Drain() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
      wake_ = false;  // the actions that asked for it are in this batch
    }
    for (auto& a : batch) a();
    return batch.size();
  }

  // Sleeps until `deadline`, or less when a PostAndWake arrives meanwhile or
  // arrived since the last Drain. \returns true when it was woken so.
  // \threadsafety main thread only.
  bool WaitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return woken_.wait_until(lock, deadline, [this] { return wake_; });
  }

  // \threadsafety any thread.
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<std::function<void()>> pending_;
  bool wake_ = false;
};

}  // namespace plumora
