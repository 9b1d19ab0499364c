#pragma once
// Base64 (RFC 4648, with padding): the DevTools protocol carries bodies and screenshots in it.

#include <optional>
#include <string>
#include <string_view>

namespace standin::chromium {

std::string base64_encode(std::string_view bytes);
// Nothing for text that is not base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace standin::chromium
