#include "shell/win32/icon_pixels.h"

namespace kestrav::win32 {

Result<std::vector<std::uint8_t>> bgra_icon_pixels(std::span<const std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height) {
  if (rgba.size() % 4 != 0) {
    return Failure{"the icon's byte count is not a multiple of 4"};
  }
  if (rgba.size() / 4 != static_cast<std::uint64_t>(width) * height) {
    return Failure{"the icon's pixel count is not its width times its height"};
  }
  std::vector<std::uint8_t> bgra(rgba.begin(), rgba.end());
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    std::swap(bgra[i], bgra[i + 2]);
  }
  return bgra;
}

}  // namespace kestrav::win32
