/*
 * Draws numbers from one shared generator and reads time from a replaceable source, both
 * function-local statics built on first use.
 */
#include "engine/core/Random.h"

#include <random>

namespace plumora {
namespace {

std::mt19937_64& Engine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

std::function<LocalClock::TimePoint()>& ClockSource() {
  static std::function<LocalClock::TimePoint()> source;
  return source;
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
  if (minInclusive == maxExclusive) return minInclusive;
  if (minInclusive < maxExclusive) {
    // The distribution includes both ends, so the exclusive bound moves in by one: Range(0, 3)
    // draws 0, 1 or 2, and the reversed Range(3, 0) below draws 1, 2 or 3.
    std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(Engine()));
  }
  std::uniform_int_distribution<long long> d(static_cast<long long>(maxExclusive) + 1, minInclusive);
  return static_cast<int>(d(Engine()));
}

float Random::Value() {
  std::uniform_real_distribution<float> d(0.f, 1.f);
  float v = d(Engine());
  // Rounding in some standard libraries can yield exactly 1.
  return v >= 1.f ? 0.f : v;
}

void Random::Seed(std::uint64_t seed) { Engine().seed(seed); }

LocalClock::TimePoint LocalClock::Now() {
  auto& source = ClockSource();
  return source ? source() : std::chrono::system_clock::now();
}

void LocalClock::Set(std::function<TimePoint()> source) { ClockSource() = std::move(source); }

}  // namespace plumora
