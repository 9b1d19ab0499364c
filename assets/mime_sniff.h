#pragma once
#include <optional>
#include <string_view>

namespace kestrav::assets {

// Recognises content by its leading bytes with the signature tables of the WHATWG MIME Sniffing
// standard (HTML, XML, PDF, PostScript, Unicode byte order marks, images, audio and video, fonts,
// archives), followed by executables, WebAssembly and shell scripts. Nothing when no signature
// matches; a byte order mark alone gives "text/plain".
std::optional<std::string_view> sniff_mime_type(std::string_view content);

}  // namespace kestrav::assets
