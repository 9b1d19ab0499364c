#pragma once
// The one place where the platform's internationalised-domain support is called.

#include <optional>
#include <string>
#include <string_view>

namespace kestrav::url {

// UTS #46 ToASCII of a UTF-8 domain (non-transitional, no STD3 rules, no DNS length check).
// Returns nullopt when the domain is not valid.
std::optional<std::string> idna_to_ascii(std::string_view utf8_domain);

}  // namespace kestrav::url
