#include "engine/platform/FramePacer.h"

#include <gtest/gtest.h>

#include <thread>

namespace plumora {
namespace {

using namespace std::chrono_literals;

// A woken frame takes the tick's place: the wait after it is a whole period
// again, so waking never makes the loop run faster than the display.
TEST(FramePacer, AWakeStartsTheFrameAtOnceAndTheNextTickIsAPeriodLater) {
  MainQueue queue;
  FramePacer pacer(queue, 2);  // 500 ms ticks
  std::thread poster([&] {
    std::this_thread::sleep_for(10ms);
    queue.PostAndWake([] {});
  });
  auto t0 = MainQueue::Clock::now();
  EXPECT_TRUE(pacer.Wait());
  auto woke = MainQueue::Clock::now();
  poster.join();
  EXPECT_LT(woke - t0, 450ms);
  queue.Drain();
  queue.Post([] {});  // answers that do not wake wait for the tick
  EXPECT_FALSE(pacer.Wait());
  // A period after the woken frame, not after the tick it replaced (which
  // would be another 490 ms on).
  auto next = MainQueue::Clock::now() - woke;
  EXPECT_GE(next, 500ms);
  EXPECT_LT(next, 900ms);
}

}  // namespace
}  // namespace plumora
