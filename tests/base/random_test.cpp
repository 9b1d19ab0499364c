#include "base/random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace kestrav {
namespace {

TEST(Random, DrawsDistinctValues) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 64; ++i) {
    seen.insert(random_u64());
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Random, FillsLargeBuffersCompletely) {
  // A zero tail would show a short read that was taken for a full one.
  std::array<std::uint8_t, 1 << 16> buffer{};
  fill_random(buffer);
  int zeros_in_tail = 0;
  for (std::size_t i = buffer.size() - 64; i < buffer.size(); ++i) {
    zeros_in_tail += buffer[i] == 0;
  }
  EXPECT_LT(zeros_in_tail, 16);
}

}  // namespace
}  // namespace kestrav
