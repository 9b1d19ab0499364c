#pragma once
#include <string>
#include <string_view>

namespace kestrav {

// Decodes every "%XX" with two hex digits into its byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace kestrav
