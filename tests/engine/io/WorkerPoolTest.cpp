#include "engine/io/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace plumora {
namespace {

// Pins the calling thread to the first `count` cores it may run on while it
// lives, and restores its mask after.
class Pinned {
 public:
  explicit Pinned(int count) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &narrow);
        ++taken;
      }
    ok_ = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  ~Pinned() { sched_setaffinity(0, sizeof saved_, &saved_); }
  bool ok() const { return ok_; }

 private:
  cpu_set_t saved_;
  bool ok_ = false;
};

// A process pinned to two cores (taskset, a container's cpuset) gets two
// workers, not one per core of the machine.
TEST(WorkerPool, SizesItselfFromTheCpuAffinity) {
  std::size_t allowed = WorkerPool::UsableCores();
  ASSERT_GE(allowed, 1u);
  EXPECT_LE(allowed, std::max(1u, std::thread::hardware_concurrency()));
  for (int pin : {1, 2}) {
    if (static_cast<std::size_t>(pin) > allowed) continue;
    Pinned pinned(pin);
    ASSERT_TRUE(pinned.ok());
    EXPECT_EQ(WorkerPool::UsableCores(), static_cast<std::size_t>(pin));
    WorkerPool pool;
    EXPECT_EQ(pool.Size(), static_cast<std::size_t>(pin));
  }
  EXPECT_EQ(WorkerPool::UsableCores(), allowed) << "the mask is back";
  WorkerPool three(3);
  EXPECT_EQ(three.Size(), 3u) << "an asked-for size is kept";
}

}  // namespace
}  // namespace plumora
