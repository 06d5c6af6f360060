#pragma once
// The hand-over point from worker threads to the main thread. Workers Post
// completions; the frame drains them at one fixed step (after platform events,
// before Start/Update), so every completion action runs on the main thread.

#include <deque>
#include <functional>
#include <mutex>

namespace plumora {

class MainQueue {
 public:
  // \threadsafety any thread.
  void Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(action));
  }

  // Runs every action posted before the call, in posting order. Actions posted
  // while draining run at the next drain. \threadsafety main thread only.
  // \returns the number of actions run.
  std::size_t Drain() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
    }
    for (auto& a : batch) a();
    return batch.size();
  }

  // \threadsafety any thread.
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace plumora
