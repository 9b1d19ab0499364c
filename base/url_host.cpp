/*
 * Turns the host text of a URL into a Host, which pairs a kind with the serialised text. A leading
 * '[' selects IPv6, an opaque host is only checked and percent-encoded, and other input is
 * percent-decoded, mapped to ASCII and tried as IPv4 before it is accepted as a domain. The
 * functions share no state, and the first failure ends the parse.
 */
#include "base/url_host.h"

#include "base/ascii.h"
#include "base/idna.h"
#include "base/percent_decode.h"
#include "base/url_ip.h"
#include "base/url_percent_encode.h"
#include "base/utf8.h"

namespace kestrav::url {

namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// '%' is forbidden only for domains: they are checked after decoding, so a '%' still present is an
// error, while an opaque host keeps its escapes.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      return false;
    }
  }
  return true;
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  // ASCII domains need no mapping beyond lower case, so they never depend on the platform's
  // IDNA support; labels that look like Punycode ("xn--") are kept as they are.
  if (is_ascii(domain)) {
    result = ascii::lowercase(domain);
  } else {
    std::optional<std::string> mapped = idna_to_ascii(domain);
    if (!mapped) {
      return Failure{"domain-to-ASCII"};
    }
    result = ascii::lowercase(*mapped);
  }
  // Also catches an empty input, which the ASCII branch passes through unchanged.
  if (result.empty()) {
    return Failure{"domain-to-ASCII"};
  }
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return Failure{"domain-invalid-code-point"};
    }
  }
  return result;
}

Result<Host> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return Failure{"host-invalid-code-point"};
    }
  }
  std::string text = percent_encode(input, EncodeSet::kC0Control);
  // Unlike a domain, an opaque host may be empty.
  HostKind kind = text.empty() ? HostKind::kEmpty : HostKind::kOpaque;
  return Host{kind, std::move(text)};
}

}  // namespace

Result<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // Requiring two characters keeps size() - 2 below from wrapping around.
    if (input.size() < 2 || input.back() != ']') {
      return Failure{"IPv6-unclosed"};
    }
    Result<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return Failure{address.error()};
    }
    return Host{HostKind::kIpv6, "[" + serialize_ipv6(*address) + "]"};
  }
  if (is_opaque) {
    return parse_opaque_host(input);
  }
  // Decoding comes before the number test, so "%31%32%37.1" is read as "127.1" and becomes the
  // IPv4 host 127.0.0.1.
  Result<std::string> ascii_domain = domain_to_ascii(utf8_lossy(percent_decode(input)));
  if (!ascii_domain) {
    return Failure{ascii_domain.error()};
  }
  if (ends_in_a_number(*ascii_domain)) {
    Result<std::uint32_t> address = parse_ipv4(*ascii_domain);
    if (!address) {
      return Failure{address.error()};
    }
    return Host{HostKind::kIpv4, serialize_ipv4(*address)};
  }
  return Host{HostKind::kDomain, std::move(*ascii_domain)};
}

}  // namespace kestrav::url
