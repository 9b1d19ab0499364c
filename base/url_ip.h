#pragma once
// IPv4 and IPv6 host forms of the WHATWG URL standard.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestrav::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last dot-separated label (ignoring one trailing dot) is a number in any of the
// IPv4 forms: such a host must then parse as IPv4 or not at all.
bool ends_in_a_number(std::string_view domain);

// Accepts one to four parts in decimal, octal (leading 0) or hex (0x), the last part filling
// the remaining bytes. Failures carry the standard's validation error names.
Result<std::uint32_t> parse_ipv4(std::string_view input);

// Parses the text between the brackets, including "::" compression and a dotted IPv4 tail.
Result<Ipv6Address> parse_ipv6(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);

// Lower-case hex pieces, the first longest run of two or more zero pieces compressed to "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace kestrav::url
