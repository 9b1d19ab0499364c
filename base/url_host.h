#pragma once
// The host parser of the WHATWG URL standard.

#include <string>
#include <string_view>

#include "base/result.h"

namespace kestrav::url {

enum class HostKind {
  kDomain,  // ASCII, lower case, after domain-to-ASCII
  kIpv4,
  kIpv6,
  kOpaque,  // host of a non-special URL, kept percent-encoded
  kEmpty,
};

struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string text;  // the serialised host: IPv6 in brackets, IPv4 dotted
};

// Parses the host text of an authority; is_opaque is true for non-special schemes. A failure
// carries the standard's name of the validation error.
Result<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace kestrav::url
