#pragma once
// Conversions between the program's UTF-8 text and the UTF-16 text of the Windows API, and the
// texts of Windows error codes.

#include <windows.h>

#include <string>
#include <string_view>

namespace kestrav {

// Invalid UTF-8 becomes U+FFFD. Texts the API cannot count (2 GiB or more) throw
// std::length_error rather than being cut short.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD. Results of 2 GiB or more throw std::length_error.
std::string narrow(std::wstring_view utf16);

// The system's message for a Win32 error code, with the code: "Access is denied. (os error 5)".
std::string os_error_text(DWORD code);
// The same for an HRESULT: "Access is denied. (0x80070005)".
std::string hresult_text(HRESULT result);

}  // namespace kestrav
