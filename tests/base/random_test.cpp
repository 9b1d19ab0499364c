#include <gtest/gtest.h>

#include "tests/base/random_checks.h"

namespace kestrav {
namespace {

TEST(Random, DrawsDistinctValues) {
  EXPECT_EQ(random_checks::distinct_draws(), "");
}

TEST(Random, FillsLargeBuffersCompletely) {
  EXPECT_EQ(random_checks::full_fill(), "");
}

}  // namespace
}  // namespace kestrav
