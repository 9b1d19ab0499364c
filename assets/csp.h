#pragma once
// Content security policy of the documents served from the asset set.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/embedded_assets.h"

namespace kestrav::assets {

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
  bool operator==(const CspDirective&) const = default;
};

// Directives in the order they were configured; a name appears once.
using CspDirectives = std::vector<CspDirective>;

// The configured policy: absent, a policy text, or directives.
using CspPolicy = std::variant<std::monostate, std::string, CspDirectives>;

// Keeps the shell from adding its nonces and hash sources: to every directive (true), or to the
// directives named in the list.
using CspModificationSwitch = std::variant<bool, std::vector<std::string>>;

// What the asset scheme needs from the configuration's security settings.
struct CspSettings {
  CspPolicy policy;
  CspModificationSwitch disable_modification = false;
};

inline constexpr std::string_view kScriptNonceMarker = "__KESTRAV_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNonceMarker = "__KESTRAV_STYLE_NONCE__";

// Splits a policy text at ";" into directives, each a name and its sources separated by single
// spaces. A later directive of the same name replaces the earlier one in its place.
CspDirectives parse_csp(std::string_view policy);

// Directives joined by "; ", each as its name, a space and its sources joined by single spaces.
std::string render_csp(const CspDirectives& directives);

struct CspDocument {
  std::string document;
  std::string header;  // the Content-Security-Policy value
};

using NonceSource = std::function<std::uint64_t()>;

// Replaces each nonce marker in the document by a fresh nonce and extends "script-src" and
// "style-src" with "'self'", the nonces and the hash sources, unless the switch leaves the
// directive alone.
CspDocument apply_csp(std::string document, CspDirectives directives, CspHashes hashes,
                      const CspModificationSwitch& disable_modification,
                      const NonceSource& next_nonce);

}  // namespace kestrav::assets
