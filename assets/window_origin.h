#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrav::assets {

// The origin the asset scheme grants in "Access-Control-Allow-Origin", from the web view's start
// URL given as its scheme, serialised host and port (present only when the URL names one).
// Custom schemes are reached as "http://<scheme>.localhost" ("https://" when the web view uses
// the https form).
std::string window_origin(std::string_view scheme, std::optional<std::string_view> host,
                          std::optional<std::uint16_t> port, bool use_https_scheme);

}  // namespace kestrav::assets
