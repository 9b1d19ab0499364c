#pragma once
// The default window icon's pixels, decoded from resources/icon.png at build time.

#include <cstdint>
#include <span>

namespace kestrav::resources {

inline constexpr std::uint32_t kDefaultWindowIconWidth = 256;
inline constexpr std::uint32_t kDefaultWindowIconHeight = 256;

// Rows top to bottom, four bytes per pixel in the order red, green, blue, alpha (not
// premultiplied).
extern const std::uint8_t
    kDefaultWindowIconRgba[kDefaultWindowIconWidth * kDefaultWindowIconHeight * 4];

}  // namespace kestrav::resources
