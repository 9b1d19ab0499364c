#include "base/z85.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kestrav {
namespace {

TEST(Z85, EncodesPublishedVector) {
  const std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesExtremes) {
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0x00)), "00000");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0xFF)), "%nSc0");
  EXPECT_EQ(z85_encode({}), "");
}

TEST(Z85, RejectsLengthNotMultipleOfFour) {
  EXPECT_THROW(z85_encode(std::vector<std::uint8_t>(5)), std::invalid_argument);
}

}  // namespace
}  // namespace kestrav
