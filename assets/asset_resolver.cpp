#include "assets/asset_resolver.h"

#include "assets/asset_key.h"
#include "assets/mime_type.h"
#include "base/percent_decode.h"
#include "base/random.h"
#include "base/utf8.h"

namespace kestrav::assets {

namespace {

std::optional<CspDirectives> directives_of(const CspPolicy& policy) {
  if (const auto* text = std::get_if<std::string>(&policy))
    return parse_csp(*text);
  if (const auto* directives = std::get_if<CspDirectives>(&policy))
    return *directives;
  return std::nullopt;
}

struct Found {
  std::string key;
  std::string bytes;
};

}  // namespace

AssetResolver::AssetResolver(EmbeddedAssets assets, const CspSettings& csp,
                             DiagnosticsSink* diagnostics, NonceSource next_nonce)
    : assets_(assets),
      policy_(directives_of(csp.policy)),
      disable_modification_(csp.disable_modification),
      diagnostics_(diagnostics),
      next_nonce_(next_nonce ? std::move(next_nonce) : NonceSource(random_u64)) {}

std::variant<ResolvedAsset, AssetNotFound> AssetResolver::resolve(
    std::string_view request_path) const {
  if (request_path.ends_with('/'))
    request_path.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(request_path));
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);

  auto lookup = [this](std::string key) -> std::optional<Found> {
    key = normalize_asset_key(key);
    if (std::optional<std::string> bytes = assets_.get(key))
      return Found{std::move(key), std::move(*bytes)};
    return std::nullopt;
  };
  auto fallback = [this, &path](std::string_view to) {
    if (diagnostics_)
      diagnostics_->debug("Asset `" + path + "` not found; fallback to " + std::string(to));
  };
  std::optional<Found> found = lookup(path);
  if (!found) {
    fallback(path + ".html");
    found = lookup(path + ".html");
  }
  if (!found) {
    fallback(path + "/index.html");
    found = lookup(path + "/index.html");
  }
  if (!found) {
    fallback("index.html");
    found = lookup("index.html");
  }
  if (!found)
    return AssetNotFound{std::move(path)};

  ResolvedAsset asset;
  if (found->key.ends_with(".html")) {
    std::string document = utf8_lossy(found->bytes);
    if (policy_) {
      CspDocument applied = apply_csp(std::move(document), *policy_, assets_.csp_hashes(found->key),
                                      disable_modification_, next_nonce_);
      asset.body = std::move(applied.document);
      asset.csp = std::move(applied.header);
    } else {
      asset.body = std::move(document);
    }
  } else {
    asset.body = std::move(found->bytes);
  }
  asset.mime_type = mime_type_for(path, asset.body);
  return asset;
}

}  // namespace kestrav::assets
