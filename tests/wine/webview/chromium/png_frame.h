#pragma once
// The browser's screencast frames are PNG images: decoded with the system's imaging component
// into top-down 32-bit BGRA rows, ready to be painted into a window.

#include <cstdint>
#include <string>
#include <vector>

namespace standin::chromium {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
};

// False when the bytes are not an image the system can decode.
bool decode_png(const std::string& png, Frame& frame);

}  // namespace standin::chromium
