#pragma once
// The pattern forms a grant may use.
//
// Label patterns are globs over the whole label: "*" matches any run of characters (also none),
// "?" exactly one byte, every other character itself.
//
// URL patterns are a subset of the URL Pattern standard's constructor string:
//   <protocol>://<hostname>[:<port>][<pathname>]
// Each component is literal text in which "*" is a wildcard matching any run of characters (also
// none), as "*" is in that standard. Protocol and hostname are compared in lower case against the
// parsed URL. An absent port matches only the scheme's default port; an absent pathname matches
// any path. Username, password, search and hash are not part of a pattern and match anything.
// Named groups, regular-expression groups, modifiers ("?", "+") and escapes are not supported: a
// pattern containing ":" outside the port, "(", ")", "{", "}", "?", "+", "\" or "@" is invalid
// and matches no URL. IPv6 literal hosts cannot be written.

#include <string_view>

#include "base/url.h"

namespace kestrav::bridge {

bool glob_matches(std::string_view pattern, std::string_view text);

bool url_pattern_matches(std::string_view pattern, const Url& url);

}  // namespace kestrav::bridge
