#pragma once
// A small fixed pool of worker threads for CPU work off the main thread
// (picture decoding, record parsing). Jobs must not touch game objects; they
// hand results back through MainQueue. The web build runs the same jobs on
// the main thread between frames (web/io/WorkerPoolFrames.cpp): a future of a
// job is polled there, or waited for through Wait, never with its own wait.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace plumora {

class WorkerPool {
 public:
  // threads == 0 picks one per core this process may run on (UsableCores):
  // picture decoding is the bulk of a bundle load and scales with the cores.
  explicit WorkerPool(std::size_t threads = 0);
  // Runs the jobs already queued, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // \threadsafety any thread.
  void Post(std::function<void()> job);

  // \threadsafety any thread. The future is ready once the job has run.
  template <class F>
  auto Submit(F fn) -> std::future<decltype(fn())> {
    using R = decltype(fn());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto future = task->get_future();
    Post([task] { (*task)(); });
    return future;
  }

  // True on one of this pool's threads (a job that waits on the pool from
  // inside the pool must do the work itself instead, or it could starve).
  bool OnWorker() const;

  std::size_t Size() const { return threads_.size(); }

  // The cores the calling thread may run on (its CPU affinity, at least 1).
  // \threadsafety any thread.
  static std::size_t UsableCores();

  // Runs queued jobs on the calling thread until `budget` is spent or none is
  // left (a job is never cut short). \returns whether jobs are still queued.
  // The web build's pool has no threads (OnWorker is true on its one thread,
  // the main one) and its frame loop calls this once a frame; on the desktop
  // the threads keep the queue short and nothing needs to.
  // \threadsafety any thread.
  bool RunQueued(std::chrono::microseconds budget);

  // Until `future` (of a job on this pool) is ready. On the desktop it waits
  // for the threads; where the pool has none (the web build) it runs the
  // queued jobs here instead, since waiting would never end.
  // \threadsafety any thread.
  template <class T>
  void Wait(const std::future<T>& future) {
    if (!threads_.empty()) {
      future.wait();
      return;
    }
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           RunQueued(std::chrono::milliseconds(1))) {
    }
  }

  // The process-wide pool the engine's loaders use; made on first use and
  // joined at exit.
  static WorkerPool& Shared();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace plumora
