#include "bridge/request_origin.h"

#include <algorithm>

namespace kestrav::bridge {

namespace {
std::optional<Url> parse_address(const std::string& text) {
  auto url = Url::parse(text);
  if (!url) {
    return std::nullopt;
  }
  return std::move(*url);
}

// The host when it is a name, without copying it.
std::optional<std::string_view> domain_of(const Url& url) {
  const auto& host = url.host();
  if (host && (host->kind == url::HostKind::kDomain || host->kind == url::HostKind::kOpaque)) {
    return std::string_view(host->text);
  }
  return std::nullopt;
}

bool same_scheme_host_port(const Url& a, const Url& b) {
  return a.scheme() == b.scheme() && a.host().has_value() == b.host().has_value() &&
         (!a.host() || a.host()->text == b.host()->text) && a.port() == b.port();
}
}  // namespace

OriginClassifier::OriginClassifier(OriginRules rules)
    : asset_(parse_address(rules.asset_address)),
      https_asset_(parse_address(rules.https_asset_address)),
      app_schemes_(std::move(rules.app_schemes)) {}

bool OriginClassifier::is_local(const Url& page) const {
  const auto& asset = page.scheme() == "https" ? https_asset_ : asset_;
  if (!asset) {
    return false;
  }
  if (page.scheme() == asset->scheme() && domain_of(page) == domain_of(*asset)) {
    return true;
  }
  // The base address is the asset address: this build's frontend is a folder, not a URL.
  const Url& base = *asset;
  if (same_scheme_host_port(page, base)) {
    return true;
  }
  auto domain = domain_of(page);
  if (page.scheme() != asset->scheme() || !domain) {
    return false;
  }
  auto dot = domain->find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  return std::find(app_schemes_.begin(), app_schemes_.end(), domain->substr(0, dot)) !=
         app_schemes_.end();
}

RequestOrigin OriginClassifier::classify(const Url& page_url) const {
  if (is_local(page_url)) {
    return LocalOrigin{};
  }
  return RemoteOrigin{&page_url};
}

}  // namespace kestrav::bridge
