#pragma once
// Whether a request comes from one of the shell's own pages or from elsewhere.

#include <optional>
#include <string>
#include <vector>

#include "base/url.h"
#include "bridge/invoke.h"

namespace kestrav::bridge {

struct OriginRules {
  // Where the asset scheme's pages live, as plain pages and as https pages reach them.
  std::string asset_address = "http://kestrav.localhost";
  std::string https_asset_address = "https://kestrav.localhost";
  // Schemes the application registers for all its web views (not the asset or IPC scheme).
  std::vector<std::string> app_schemes;
};

class OriginClassifier {
 public:
  explicit OriginClassifier(OriginRules rules);

  RequestOrigin classify(const Url& page_url) const;

 private:
  bool is_local(const Url& page_url) const;

  std::optional<Url> asset_;
  std::optional<Url> https_asset_;
  std::vector<std::string> app_schemes_;
};

}  // namespace kestrav::bridge
