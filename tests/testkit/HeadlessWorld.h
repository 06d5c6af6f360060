#pragma once
// A world for tests: a manual clock stepped by a fixed delta, no platform,
// a seeded random source and a capture of the log.

#include <functional>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace plumora::testkit {

class HeadlessWorld {
 public:
  explicit HeadlessWorld(float delta = 1.0f / 60.0f, std::uint64_t seed = 12345) : delta_(delta) {
    Random::Seed(seed);
    world_ = std::make_unique<World>(&clock_);
  }

  World& world() { return *world_; }
  World* operator->() { return world_.get(); }
  LogCapture& log() { return log_; }
  ManualClock& clock() { return clock_; }
  float delta() const { return delta_; }

  // Runs `frames` frames, each `delta` seconds long.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      clock_.Advance(delta_);
      world_->Frame();
    }
  }
  // Steps until the condition holds (checked before each frame). \returns false on reaching the limit.
  bool RunUntil(const std::function<bool()>& condition, int maxFrames = 100000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      Step();
    }
    return condition();
  }
  // Steps for (at least) the given game time.
  void RunSeconds(double seconds) {
    double end = world_->time().time + seconds - 1e-9;
    while (world_->time().time < end) Step();
  }

 private:
  LogCapture log_;
  ManualClock clock_;
  float delta_;
  std::unique_ptr<World> world_;
};

}  // namespace plumora::testkit
