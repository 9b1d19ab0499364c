#include "resources/default_window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace kestrav::resources {
namespace {

std::array<int, 4> pixel_at(std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = kDefaultWindowIconRgba + (y * kDefaultWindowIconWidth + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(DefaultWindowIcon, Is256By256Rgba) {
  EXPECT_EQ(kDefaultWindowIconWidth, 256u);
  EXPECT_EQ(kDefaultWindowIconHeight, 256u);
  EXPECT_EQ(sizeof(kDefaultWindowIconRgba), 262144u);
}

TEST(DefaultWindowIcon, IsOpaque) {
  for (std::size_t i = 3; i < sizeof(kDefaultWindowIconRgba); i += 4) {
    ASSERT_GE(kDefaultWindowIconRgba[i], 254) << "pixel " << i / 4;
  }
}

TEST(DefaultWindowIcon, RunsFromNavyTopLeftToBrightBlueBottomRight) {
  const struct {
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  } corners[] = {{0, 0, {1, 28, 80}}, {255, 255, {36, 142, 255}}};
  for (const auto& corner : corners) {
    const auto p = pixel_at(corner.x, corner.y);
    for (int c = 0; c < 3; ++c) {
      EXPECT_LE(std::abs(p[c] - corner.rgb[c]), 4)
          << corner.x << "," << corner.y << " channel " << c;
    }
  }
}

TEST(DefaultWindowIcon, HasWhiteEmblemOnBlue) {
  // The ring of the emblem passes left of the centre; the middle of the ring stays blue.
  EXPECT_EQ(pixel_at(64, 128), (std::array<int, 4>{255, 255, 255, 255}));
  const auto middle = pixel_at(128, 128);
  EXPECT_LT(middle[0], middle[2]);
}

}  // namespace
}  // namespace kestrav::resources
