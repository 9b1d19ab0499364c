// A page's suggested download name, raw bytes. The offered name is valid UTF-8, at most 255
// bytes, a bare name that hides nothing, and offering it again changes nothing.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "shell/download_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view suggested(reinterpret_cast<const char*>(bytes), size);
  const std::string name = kestrav::platform::download_file_name(suggested);
  if (!kestrav::is_valid_utf8(name) || name.size() > 255 || name.starts_with('.') ||
      name.find_first_of("/\\") != std::string::npos) {
    std::abort();
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      std::abort();
    }
  }
  if (kestrav::platform::download_file_name(name) != name) {
    std::abort();
  }
  return 0;
}
