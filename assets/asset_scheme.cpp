#include "assets/asset_scheme.h"

namespace kestrav::assets {

namespace {
constexpr std::string_view kPrefix = "kestrav://localhost";
static_assert(kPrefix.size() == kAssetScheme.size() + 3 + kAssetHost.size() &&
              kPrefix.starts_with(kAssetScheme) && kPrefix.ends_with(kAssetHost));
}  // namespace

std::string_view asset_request_path(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  if (!uri.starts_with(kPrefix))
    return {};
  return uri.substr(kPrefix.size());
}

AssetSchemeHandler::AssetSchemeHandler(EmbeddedAssets assets, const CspSettings& csp,
                                       http::Headers security_headers, std::string window_origin,
                                       DiagnosticsSink* diagnostics, NonceSource next_nonce)
    : resolver_(assets, csp, diagnostics, std::move(next_nonce)),
      security_headers_(std::move(security_headers)),
      window_origin_(std::move(window_origin)) {}

http::Response AssetSchemeHandler::handle(const http::Request& request) const {
  auto resolved = resolver_.resolve(asset_request_path(request.uri));
  http::Response response;
  if (auto* missing = std::get_if<AssetNotFound>(&resolved)) {
    response.status = 500;
    response.headers.append("Content-Type", "text/plain");
    response.headers.append("Access-Control-Allow-Origin", window_origin_);
    response.body = missing->message();
    return response;
  }
  auto& asset = std::get<ResolvedAsset>(resolved);
  response.headers = security_headers_;
  response.headers.append("Access-Control-Allow-Origin", window_origin_);
  response.headers.append("Content-Type", std::string(asset.mime_type));
  if (asset.csp)
    response.headers.append("Content-Security-Policy", std::move(*asset.csp));
  response.body = std::move(asset.body);
  return response;
}

}  // namespace kestrav::assets
