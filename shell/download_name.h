#pragma once
// The file name a save dialog offers for a page's download.

#include <string>
#include <string_view>

namespace kestrav::platform {

// The page's suggested name as a bare file name that shows what it is: no folders (the part
// after the last slash or backslash); valid UTF-8 (each invalid sequence becomes U+FFFD); no
// control or format characters, so bidi controls and zero-width characters cannot disguise the
// extension; no leading dots that would hide the file; at most 255 bytes (the most that file
// systems take), cut at a character boundary and keeping the extension. Empty when nothing is left:
// the dialog then offers no name.
std::string download_file_name(std::string_view suggested);

}  // namespace kestrav::platform
