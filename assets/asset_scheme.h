#pragma once
// The asset scheme: answers every request to "kestrav://localhost/..." from the asset set.

#include <string>
#include <string_view>

#include "assets/asset_resolver.h"
#include "base/http.h"
#include "base/scheme_address.h"

namespace kestrav::assets {

inline constexpr std::string_view kAssetScheme = "kestrav";
// The fixed loopback host name of the scheme's base address.
inline constexpr std::string_view kAssetHost = kSchemeHost;

// The path of an asset-scheme request URI: what follows "kestrav://localhost" once the query and
// fragment are cut off; empty for any other URI.
std::string_view asset_request_path(std::string_view uri);

// One per web view, made when the web view is created. Only the request URI is consulted: the
// method, headers and body make no difference.
class AssetSchemeHandler {
 public:
  // `security_headers` lead every successful response; `window_origin` is the web view's (see
  // window_origin.h). The diagnostics sink is optional and not owned. Nonces come from the
  // operating system's random source unless `next_nonce` says otherwise.
  AssetSchemeHandler(EmbeddedAssets assets, const CspSettings& csp, http::Headers security_headers,
                     std::string window_origin, DiagnosticsSink* diagnostics = nullptr,
                     NonceSource next_nonce = nullptr);

  http::Response handle(const http::Request& request) const;

 private:
  AssetResolver resolver_;
  http::Headers security_headers_;
  std::string window_origin_;
};

}  // namespace kestrav::assets
