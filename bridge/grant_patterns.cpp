#include "bridge/grant_patterns.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.h"

namespace kestrav::bridge {

namespace {
// Glob match with "*" and, when `any_one` is set, "?" wildcards. Greedy with one backtrack point,
// so the cost stays linear in pattern times text.
bool wildcard_match(std::string_view pattern, std::string_view text, bool any_one) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == text[t] || (any_one && pattern[p] == '?'))) {
      ++p;
      ++t;
    } else if (star) {
      p = *star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

struct UrlPattern {
  std::string protocol;
  std::string hostname;
  std::string port;
  std::string pathname;
};

std::optional<UrlPattern> parse_url_pattern(std::string_view text) {
  if (text.find_first_of("(){}?+\\@") != std::string_view::npos) {
    return std::nullopt;
  }
  auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) {
    return std::nullopt;
  }
  UrlPattern pattern;
  pattern.protocol = ascii::lowercase(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 3);
  auto path_start = std::min(rest.find('/'), rest.size());
  std::string_view authority = rest.substr(0, path_start);
  pattern.pathname = path_start == rest.size() ? "*" : std::string(rest.substr(path_start));
  auto colon = authority.find(':');
  pattern.hostname = ascii::lowercase(authority.substr(0, colon));
  if (colon != std::string_view::npos) {
    pattern.port = authority.substr(colon + 1);
  }
  bool stray_colon = pattern.protocol.find(':') != std::string::npos ||
                     pattern.port.find(':') != std::string::npos ||
                     pattern.pathname.find(':') != std::string::npos;
  if (stray_colon || pattern.hostname.empty()) {
    return std::nullopt;
  }
  return pattern;
}
}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  return wildcard_match(pattern, text, true);
}

bool url_pattern_matches(std::string_view text, const Url& url) {
  auto pattern = parse_url_pattern(text);
  if (!pattern) {
    return false;
  }
  return wildcard_match(pattern->protocol, url.scheme(), false) &&
         wildcard_match(pattern->hostname, url.hostname(), false) &&
         wildcard_match(pattern->port, url.port_text(), false) &&
         wildcard_match(pattern->pathname, url.pathname(), false);
}

}  // namespace kestrav::bridge
