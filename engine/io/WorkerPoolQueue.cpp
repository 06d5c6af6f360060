// WorkerPool::RunQueued, the same on the desktop and on the web.
#include "engine/io/WorkerPool.h"

namespace plumora {

bool WorkerPool::RunQueued(std::chrono::microseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return false;
      if (std::chrono::steady_clock::now() >= end) return true;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace plumora
