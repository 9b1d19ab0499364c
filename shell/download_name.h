#pragma once
// The file name a save dialog offers for a page's download.

#include <string>
#include <string_view>

namespace kestrav::platform {

// The page's suggested name as a bare file name: no folders (the part after the last slash or
// backslash), no leading dots that would hide the file, no control characters. Empty when
// nothing is left: the dialog then offers no name.
std::string download_file_name(std::string_view suggested);

}  // namespace kestrav::platform
