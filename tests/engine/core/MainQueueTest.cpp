#include "engine/core/MainQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace plumora {
namespace {

using namespace std::chrono_literals;

// What ends a loop's wait for its next tick: only a PostAndWake that no
// drain has taken yet, whether it came before the wait or during it.
TEST(MainQueue, OnlyAnUndrainedPostAndWakeEndsTheWait) {
  struct Case {
    const char* name;
    bool wake;        // PostAndWake rather than Post
    bool drainFirst;  // a drain takes it before the wait
    bool woken;
  };
  const Case cases[] = {
      {"plain post", false, false, false},
      {"wake", true, false, true},
      {"wake taken by a drain", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainQueue queue;
    int ran = 0;
    auto action = [&] { ++ran; };
    c.wake ? queue.PostAndWake(action) : queue.Post(action);
    if (c.drainFirst) queue.Drain();
    EXPECT_EQ(queue.WaitUntil(MainQueue::Clock::now() + 30ms), c.woken);
    queue.Drain();
    EXPECT_EQ(ran, 1);
  }
}

TEST(MainQueue, APostAndWakeFromAnotherThreadEndsALongWait) {
  MainQueue queue;
  bool ran = false;
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    queue.PostAndWake([&] { ran = true; });
  });
  // Woken, not timed out: the deadline is far beyond any test's run.
  EXPECT_TRUE(queue.WaitUntil(MainQueue::Clock::now() + 1h));
  poster.join();
  queue.Drain();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace plumora
