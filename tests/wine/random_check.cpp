// The OS random source under Wine, which has no ProcessPrng: the BCryptGenRandom fallback must
// fill buffers completely with distinct draws. Exit status 0 when it does.
#include <array>
#include <cstdio>
#include <exception>
#include <set>

#include "base/random.h"

int main() {
  try {
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 64; ++i) {
      seen.insert(kestrav::random_u64());
    }
    if (seen.size() != 64) {
      std::fprintf(stderr, "FAILED: %zu distinct values in 64 draws\n", seen.size());
      return 1;
    }
    // A zero tail would show a short fill taken for a full one.
    std::array<std::uint8_t, 1 << 16> buffer{};
    kestrav::fill_random(buffer);
    int zeros_in_tail = 0;
    for (std::size_t i = buffer.size() - 64; i < buffer.size(); ++i) {
      zeros_in_tail += buffer[i] == 0;
    }
    if (zeros_in_tail >= 16) {
      std::fprintf(stderr, "FAILED: %d zero bytes in the last 64\n", zeros_in_tail);
      return 1;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "FAILED: %s\n", failure.what());
    return 1;
  }
  std::printf("random source: as expected\n");
  return 0;
}
