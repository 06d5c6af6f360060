#include "engine/io/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>

namespace plumora {
namespace {
thread_local const WorkerPool* currentPool = nullptr;
}

std::size_t WorkerPool::UsableCores() {
  // hardware_concurrency counts the machine's cores, not the ones this process
  // may run on (taskset, a container's cpuset): more workers than those only
  // take turns and crowd the main thread.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    int ok = sched_getaffinity(0, bytes, set);
    int count = ok == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (ok == 0) return std::max(count, 1);
    if (errno != EINVAL) break;  // EINVAL: the kernel's mask is larger than this set
  }
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = UsableCores();
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool WorkerPool::OnWorker() const { return currentPool == this; }

void WorkerPool::Run() {
  currentPool = this;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool;
  return pool;
}

}  // namespace plumora
