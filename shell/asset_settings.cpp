#include "shell/asset_settings.h"

namespace kestrav {

assets::CspSettings asset_csp_settings(const SecurityConfig& security) {
  assets::CspSettings settings;
  settings.disable_modification = security.disable_csp_modification;
  if (!security.csp) {
    return settings;
  }
  if (const auto* text = std::get_if<std::string>(&*security.csp)) {
    settings.policy = *text;
  } else {
    assets::CspDirectives directives;
    for (const auto& [name, sources] : std::get<CspDirectives>(*security.csp)) {
      directives.push_back({name, sources});
    }
    settings.policy = std::move(directives);
  }
  return settings;
}

http::Headers asset_security_headers(const SecurityConfig& security) {
  http::Headers headers;
  if (security.headers) {
    for (const auto& [name, value] : *security.headers) {
      headers.append(name, value);
    }
  }
  return headers;
}

}  // namespace kestrav
