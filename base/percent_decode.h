#pragma once
#include <string>
#include <string_view>

namespace kestrav {

// Decodes every "%XX" with two hex digits into its byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

// Replaces each maximal invalid UTF-8 subsequence with U+FFFD, as the WHATWG UTF-8 decoder does.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kestrav
