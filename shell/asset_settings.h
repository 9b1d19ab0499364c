#pragma once
// What the asset scheme takes from the configuration's security settings.

#include "assets/csp.h"
#include "base/http.h"
#include "context/config.h"

namespace kestrav {

assets::CspSettings asset_csp_settings(const SecurityConfig& security);

// The configured extra headers of asset responses, ordered by name.
http::Headers asset_security_headers(const SecurityConfig& security);

}  // namespace kestrav
