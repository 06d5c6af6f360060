// The web side of WorkerPool: no threads (the page needs no cross-origin
// isolation for shared memory). Jobs wait in the queue until the frame loop
// runs them within its budget (RunQueued), on the main thread.
#include "engine/io/WorkerPool.h"

namespace plumora {

WorkerPool::WorkerPool(std::size_t) {}

WorkerPool::~WorkerPool() {
  // Jobs already queued still run, as the desktop's pool runs them before joining.
  while (RunQueued(std::chrono::hours(1))) {
  }
}

void WorkerPool::Post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
}

// The main thread is this pool's one thread: a caller that would wait on the
// pool does the work itself.
bool WorkerPool::OnWorker() const { return true; }

void WorkerPool::Run() {}

// The page runs on one thread.
std::size_t WorkerPool::UsableCores() { return 1; }

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool;
  return pool;
}

}  // namespace plumora
