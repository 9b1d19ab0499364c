#pragma once
// The stand-in's record of every call the host made: one JSON object a line, appended to the
// file named by KESTRAV_STANDIN_TRANSCRIPT and flushed at once, so that a crash keeps the lines
// written before it.

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

namespace standin {

void record(nlohmann::json entry);

// Text the engine hands out or receives, in UTF-8; invalid UTF-16 becomes U+FFFD.
std::string utf8(const wchar_t* text);
std::wstring utf16(const std::string& text);
// A copy the caller frees with CoTaskMemFree, as the interfaces require.
HRESULT copy_out(const std::wstring& text, LPWSTR* out);

// A window as the transcript names it: its handle, and its class.
std::string hex_window(HWND window);
std::string class_of(HWND window);

// Milliseconds since the process was created.
double process_age_ms();

}  // namespace standin
