#pragma once

#include <windows.h>

#include "shell/platform.h"

namespace kestrav::win32 {

// A 32-bit colour icon at the image's own size, alpha kept. Throws platform::Error with the
// reason for an image whose bytes do not fit its size (before any system call), or with the
// system's error code when Windows refuses the icon.
HICON create_icon(const platform::RgbaImage& image);

}  // namespace kestrav::win32
