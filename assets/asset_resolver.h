#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/csp.h"
#include "assets/diagnostics.h"
#include "assets/embedded_assets.h"

namespace kestrav::assets {

struct ResolvedAsset {
  std::string body;
  std::string_view mime_type;
  std::optional<std::string> csp;  // the Content-Security-Policy value of an HTML document
};

struct AssetNotFound {
  std::string path;
  std::string message() const { return "asset not found: " + path; }
};

// Finds the asset a request path names, falling back to the path as an HTML file, as a folder
// with an index, and finally to "index.html"; HTML documents get the configured policy with the
// shell's nonces and hash sources. Keeps no state between calls.
class AssetResolver {
 public:
  AssetResolver(EmbeddedAssets assets, const CspSettings& csp,
                DiagnosticsSink* diagnostics = nullptr, NonceSource next_nonce = nullptr);

  std::variant<ResolvedAsset, AssetNotFound> resolve(std::string_view request_path) const;

 private:
  EmbeddedAssets assets_;
  std::optional<CspDirectives> policy_;  // the configured policy, parsed once
  CspModificationSwitch disable_modification_;
  DiagnosticsSink* diagnostics_;
  NonceSource next_nonce_;
};

}  // namespace kestrav::assets
