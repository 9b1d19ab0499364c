#pragma once
// The random source's checks, shared by the unit tests and the Windows check under Wine, where
// the source takes its fallback. Each gives what is wrong, or an empty text.

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "base/random.h"

namespace kestrav::random_checks {

inline std::string distinct_draws() {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 64; ++i) {
    seen.insert(random_u64());
  }
  return seen.size() == 64 ? "" : std::to_string(seen.size()) + " distinct values in 64 draws";
}

// A zero tail would show a short fill taken for a full one.
inline std::string full_fill() {
  std::array<std::uint8_t, 1 << 16> buffer{};
  fill_random(buffer);
  int zeros_in_tail = 0;
  for (std::size_t i = buffer.size() - 64; i < buffer.size(); ++i) {
    zeros_in_tail += buffer[i] == 0;
  }
  return zeros_in_tail < 16 ? "" : std::to_string(zeros_in_tail) + " zero bytes in the last 64";
}

struct Check {
  const char* name;
  std::string (*run)();
};
inline constexpr Check kChecks[] = {{"distinct draws", distinct_draws}, {"full fill", full_fill}};

}  // namespace kestrav::random_checks
