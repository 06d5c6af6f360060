#pragma once
// The look's own random numbers: SplitMix64, written out here so that a seed
// gives the same numbers with every compiler and standard library (the
// standard engines are portable, their distributions are not). A shuffle and
// a random-colour press each take a fresh seed from a process-wide sequence,
// which `--seed N` fixes.
//
// Plain value. \threadsafety main thread only (the seed sequence).

#include <cstdint>

namespace plumora {

class LookDice {
 public:
  explicit LookDice(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform over [0, n); 0 when n is 0. Unbiased (rejection of the short tail).
  std::uint32_t Below(std::uint32_t n) {
    if (n == 0) return 0;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x;
    do x = Next();
    while (x >= limit);
    return static_cast<std::uint32_t>(x % n);
  }

  // The seed sequence: the first seed is drawn from the system unless set.
  static void SetFirstSeed(std::uint64_t seed);
  static std::uint64_t NextSeed();

 private:
  std::uint64_t state_;
};

}  // namespace plumora
