#pragma once
// The one place where the platform's internationalised-domain support is called.

#include <optional>
#include <string>
#include <string_view>

namespace kestrav::url {

// UTS #46 ToASCII of a UTF-8 domain as the URL Standard sets it: nontransitional, with the bidi
// and joiner rules, without the STD3 rules, the hyphen rules or the DNS length checks. Windows
// without the system's ICU (before 10 version 1903) falls back to its own IDNA2008 conversion.
// Returns nullopt when the domain is not valid.
std::optional<std::string> idna_to_ascii(std::string_view utf8_domain);

}  // namespace kestrav::url
