#pragma once
// Holds every thread of WorkerPool::Shared() until Open (or the end of the
// gate's life), so a test can look at the main thread while it knows no worker
// job posted meanwhile has run. Making a gate also waits for every job posted
// before it: the pool takes its jobs in order, so once each thread holds the
// gate, everything earlier has finished.

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "engine/io/WorkerPool.h"

namespace plumora::testkit {

class PoolGate {
 public:
  PoolGate() : threads_(WorkerPool::Shared().Size()) {
    for (std::size_t i = 0; i < threads_; ++i)
      WorkerPool::Shared().Post([this] {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --held_;
        changed_.notify_all();
      });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ == threads_; });
  }
  ~PoolGate() {
    Open();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ == 0; });
  }
  PoolGate(const PoolGate&) = delete;
  PoolGate& operator=(const PoolGate&) = delete;

  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::size_t threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
  bool open_ = false;
};

// Blocks until every worker job posted so far has finished.
inline void WaitForWorkers() { PoolGate settled; }

}  // namespace plumora::testkit
