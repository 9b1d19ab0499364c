#pragma once
#include <string_view>

namespace kestrav::assets {

// The Content-Type of an asset response: what the content's leading bytes say (unless the path
// names an SVG file, which sniffs as XML or text), else what the path's extension says.
std::string_view mime_type_for(std::string_view path, std::string_view body);

// The extension table alone: the text after the last "." of the path, or the whole path when it
// has none. Anything unknown is HTML.
std::string_view mime_type_for_extension(std::string_view path);

}  // namespace kestrav::assets
