// Not a parser: a target with one deliberate signed overflow, reached by one
// input. Run on that input it must stop with an error, which shows that the
// fuzz build treats undefined behaviour as a crash and does not just print it.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 4 && std::memcmp(data, "UB!", 3) == 0) {
    volatile int big = INT_MAX;
    int sum = big + static_cast<int>(data[3]);  // overflows for any byte but 0
    volatile int sink = sum;
    (void)sink;
  }
  return 0;
}
