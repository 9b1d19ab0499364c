#include "shell/win32/icon_pixels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace kestrav::win32 {
namespace {

using ::testing::ElementsAre;

TEST(BgraIconPixels, SwapsRedAndBlueAndKeepsAlpha) {
  const std::vector<std::uint8_t> rgba = {1, 28, 80, 255, 36, 142, 255, 254};
  auto result = bgra_icon_pixels(rgba, 2, 1);
  ASSERT_TRUE(result.ok());
  EXPECT_THAT(*result, ElementsAre(80, 28, 1, 255, 255, 142, 36, 254));
}

TEST(BgraIconPixels, RefusesImagesWhoseBytesDoNotMatchTheirSize) {
  const std::vector<std::uint8_t> seven(7, 0);
  const std::vector<std::uint8_t> eight(8, 0);
  EXPECT_EQ(bgra_icon_pixels(seven, 2, 1).error(), "the icon's byte count is not a multiple of 4");
  EXPECT_EQ(bgra_icon_pixels(eight, 2, 2).error(),
            "the icon's pixel count is not its width times its height");
  // 2 x 0x80000001 wraps around to 2 in 32 bits: the pixel count must not.
  EXPECT_FALSE(bgra_icon_pixels(eight, 2, 0x80000001).ok());
}

}  // namespace
}  // namespace kestrav::win32
