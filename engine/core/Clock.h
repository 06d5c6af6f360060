#pragma once
// Where the world reads time from. The game uses the steady clock; tests use a
// manual clock that they advance by a fixed step per frame.

#include <chrono>

namespace plumora {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary fixed point; never decreases.
  virtual double Now() = 0;
};

class SteadyClock final : public Clock {
 public:
  double Now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

class ManualClock final : public Clock {
 public:
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

// The frame's time, read at the start of each frame.
struct Time {
  float deltaTime = 0;        // seconds since the previous frame (capped)
  double time = 0;            // seconds since the world started
  std::uint64_t frameCount = 0;  // frames begun, the current one included
};

}  // namespace plumora
