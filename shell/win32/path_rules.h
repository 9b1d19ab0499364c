#pragma once
// Windows file paths as the shell carries them: UTF-8 text with "\" or "/" between the parts.

#include <string_view>

namespace kestrav::win32 {

// The folder of a full file path. A drive's root ("C:\") and a lone leading separator keep their
// separator; a path without any separator has no folder (empty).
std::string_view parent_folder(std::string_view path);

}  // namespace kestrav::win32
