#pragma once
// The pixel form of a native Windows icon, made from the shell's RGBA images.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kestrav::win32 {

// Red and blue swapped in every pixel (blue, green, red, alpha), alpha kept unpremultiplied:
// the colour bitmap of a 32-bit icon. An image whose byte count is not a multiple of four, or
// whose pixel count is not width times height, gives the reason it is refused instead.
Result<std::vector<std::uint8_t>> bgra_icon_pixels(std::span<const std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height);

}  // namespace kestrav::win32
