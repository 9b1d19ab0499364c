#include <windows.h>

#include <string>

#include "base/idna.h"

namespace kestrav::url {

namespace {
std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                 static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), size);
  return wide;
}
}  // namespace

std::optional<std::string> idna_to_ascii(std::string_view utf8_domain) {
  std::wstring wide = widen(utf8_domain);
  if (wide.empty()) {
    return std::nullopt;
  }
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
