#include "shell/win32/native_icon.h"

#include <string>
#include <variant>
#include <vector>

#include "base/windows_text.h"
#include "shell/win32/icon_pixels.h"

namespace kestrav::win32 {

HICON create_icon(const platform::RgbaImage& image) {
  auto pixels = bgra_icon_pixels(image.pixels, image.width, image.height);
  if (!pixels) {
    throw platform::Error(pixels.error());
  }
  const std::vector<std::uint8_t>& bgra = *pixels;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);

  // The colour bitmap carries the transparency; the mask is all zeros (rows padded to 16 bits).
  const std::vector<std::uint8_t> mask(static_cast<std::size_t>((width + 15) / 16 * 2) * height, 0);
  HBITMAP color = CreateBitmap(width, height, 1, 32, bgra.data());
  HBITMAP and_mask = CreateBitmap(width, height, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, and_mask, color};
  HICON icon = (color != nullptr && and_mask != nullptr) ? CreateIconIndirect(&info) : nullptr;
  const DWORD error = GetLastError();
  if (color != nullptr) {
    DeleteObject(color);
  }
  if (and_mask != nullptr) {
    DeleteObject(and_mask);
  }
  if (icon == nullptr) {
    throw platform::Error("cannot create the window icon: " + os_error_text(error));
  }
  return icon;
}

}  // namespace kestrav::win32
