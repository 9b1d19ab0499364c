// Sends arbitrary URIs to the asset scheme, as they come and below its base address: with this
// build's table every answer is the redirect page (labelled as HTML, or as SVG for an SVG path),
// with an empty table the 500 text, never anything else. Also checks the shape of asset keys.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/asset_key.h"
#include "assets/asset_scheme.h"
#include "assets/compiled_assets.h"
#include "tests/assets/configured_policy.h"

namespace {

using namespace kestrav;
using assets::testing::kConfiguredPolicy;

[[noreturn]] void fail(const char* what, std::string_view uri) {
  std::fprintf(stderr, "%s for URI of %zu bytes: %.*s\n", what, uri.size(),
               static_cast<int>(uri.size()), uri.data());
  std::abort();
}

void check_served(const assets::AssetSchemeHandler& handler, const std::string& page,
                  const std::string& uri) {
  http::Response response = handler.handle({"POST", uri, {}, "body"});
  if (response.status != 200 || response.body != page)
    fail("not the redirect page", uri);
  // The requested path decides when it names an SVG file, whatever document answers.
  const std::string* type = response.headers.find("Content-Type");
  if (!type || (*type != "text/html" && *type != "image/svg+xml") ||
      !response.headers.find("Content-Security-Policy"))
    fail("wrong headers", uri);
}

void check_missing(const assets::AssetSchemeHandler& handler, const std::string& uri) {
  http::Response response = handler.handle({"GET", uri, {}, {}});
  if (response.status != 500 || !response.body.starts_with("asset not found: ") ||
      response.headers.size() != 2)
    fail("not the 500 answer", uri);
}

void check_key(std::string_view path) {
  std::string key = assets::normalize_asset_key(path);
  bool root = key == "/";
  if (!key.starts_with("/") || (!root && key.ends_with("/")) ||
      key.find("//") != std::string::npos || key.find('\\') != std::string::npos)
    fail("malformed asset key", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const assets::AssetSchemeHandler served(assets::compiled_assets(),
                                                 {std::string(kConfiguredPolicy), false}, {},
                                                 "https://app.quorvel.tech");
  static const assets::AssetSchemeHandler empty(
      assets::EmbeddedAssets{}, {std::string(kConfiguredPolicy), false}, {}, "null");
  static const std::string page = *assets::compiled_assets().get("/index.html");

  std::string input(reinterpret_cast<const char*>(data), size);
  for (const std::string& uri : {input, "kestrav://localhost" + input}) {
    check_served(served, page, uri);
    check_missing(empty, uri);
  }
  check_key(input);
  return 0;
}
