#pragma once
// The game's random source and its local clock, both injectable so tests are
// repeatable.
//
// \threadsafety main thread only.

#include <chrono>
#include <cstdint>
#include <functional>

namespace plumora {

class Random {
 public:
  // A uniform integer in [minInclusive, maxExclusive). Equal bounds give the
  // lower bound. Reversed bounds give a value in (maxExclusive, minInclusive].
  static int Range(int minInclusive, int maxExclusive);
  // A uniform float in [0, 1).
  static float Value();
  static void Seed(std::uint64_t seed);
};

// The device's local wall clock ("now"), replaceable in tests.
class LocalClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint Now();
  // An empty function restores the system clock.
  static void Set(std::function<TimePoint()> source);
};

}  // namespace plumora
