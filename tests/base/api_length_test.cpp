#include "base/api_length.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(ApiLength, LengthsFrom2GiBOnAreRefused) {
  EXPECT_EQ(api_length(0), 0);
  EXPECT_EQ(api_length(0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_FALSE(api_length(0x80000000u));
  EXPECT_FALSE(api_length(0x100000005u));  // would wrap to 5
}

}  // namespace
}  // namespace kestrav
