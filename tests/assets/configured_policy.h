#pragma once
#include <string_view>

namespace kestrav::assets::testing {

// The policy text this build configures (302 characters), as the shell hands it to the scheme.
inline constexpr std::string_view kConfiguredPolicy =
    "default-src 'self' https: wss: data: blob:; script-src 'self' 'unsafe-inline' "
    "'unsafe-eval' https:; style-src 'self' 'unsafe-inline' https:; img-src 'self' data: blob: "
    "https: http:; connect-src 'self' https: wss: ws:; font-src 'self' data: https:; media-src "
    "'self' https: blob:; frame-src 'self' https:";

}  // namespace kestrav::assets::testing
