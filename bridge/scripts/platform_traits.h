#pragma once
// What differs between the web engines the shell runs on, as far as the page and the addresses
// of the shell's own schemes are concerned. Each backend gives one such record.

#include <string>
#include <string_view>

#include "base/scheme_address.h"

namespace kestrav::bridge {

struct PlatformTraits {
  std::string_view os_name = {};  // "linux", "windows"
  // Engines that only intercept http reach scheme s as "http://s.localhost" (https with the
  // https form); the others serve real custom schemes, "s://localhost".
  bool http_scheme_form = false;
  std::string_view path_separator = {};
  std::string_view path_delimiter = {};
};

// The base address of the shell's scheme `scheme`, without a trailing slash.
std::string custom_scheme_base(const PlatformTraits& traits, std::string_view scheme,
                               bool use_https_scheme);

}  // namespace kestrav::bridge
