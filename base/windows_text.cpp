#include "base/windows_text.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "base/api_length.h"

namespace kestrav {
namespace {

std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring_view message(text != nullptr ? text : L"", length);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string result = narrow(message);
  LocalFree(text);
  return result;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  // UTF-16 never takes more units than UTF-8 takes bytes.
  const std::optional<int> size = api_length(utf8.size());
  if (!size) {
    throw std::length_error("cannot convert a text of 2 GiB or more to UTF-16");
  }
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), *size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), *size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  const std::optional<int> size = api_length(utf16.size());
  // A shorter text can still need 2 GiB or more of UTF-8, which the API reports as 0.
  const int needed =
      size ? WideCharToMultiByte(CP_UTF8, 0, utf16.data(), *size, nullptr, 0, nullptr, nullptr) : 0;
  if (needed <= 0) {
    throw std::length_error("cannot convert a text of 2 GiB or more to UTF-8");
  }
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), *size, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

std::string os_error_text(DWORD code) {
  std::string text = system_message(code);
  if (!text.empty()) {
    text += ' ';
  }
  return text + "(os error " + std::to_string(code) + ")";
}

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = system_message(static_cast<DWORD>(result));
  if (!text.empty()) {
    text += ' ';
  }
  return text + "(" + code + ")";
}

}  // namespace kestrav
