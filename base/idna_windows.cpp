#include <windows.h>

#include <string>

#include "base/api_length.h"
#include "base/idna.h"
#include "base/utf8.h"
#include "base/windows_text.h"

namespace kestrav::url {

std::optional<std::string> idna_to_ascii(std::string_view utf8_domain) {
  // Invalid text is no domain, rather than one with replacement characters in it.
  if (utf8_domain.empty() || !is_valid_utf8(utf8_domain) || !api_length(utf8_domain.size())) {
    return std::nullopt;
  }
  const std::wstring wide = widen(utf8_domain);
  int size = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
  if (size <= 0) {
    return std::nullopt;
  }
  std::wstring ascii(static_cast<std::size_t>(size), L'\0');
  size = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), ascii.data(), size);
  if (size <= 0) {
    return std::nullopt;
  }
  // The result of ToASCII is ASCII only, so narrowing each unit is exact.
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    if (ascii[static_cast<std::size_t>(i)] > 0x7F) {
      return std::nullopt;
    }
    out += static_cast<char>(ascii[static_cast<std::size_t>(i)]);
  }
  return out;
}

}  // namespace kestrav::url
