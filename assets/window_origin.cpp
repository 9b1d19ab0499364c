#include "assets/window_origin.h"

#include "assets/asset_scheme.h"

namespace kestrav::assets {

std::string window_origin(std::string_view scheme, std::optional<std::string_view> host,
                          std::optional<std::uint16_t> port, bool use_https_scheme) {
  if (scheme == "data")
    return "null";
  if (scheme != "http" && scheme != "https") {
    std::string origin = use_https_scheme ? "https://" : "http://";
    origin += scheme;
    origin += '.';
    origin += kAssetHost;
    return origin;
  }
  if (!host)
    return "null";
  std::string origin(scheme);
  origin += "://";
  origin += *host;
  if (port) {
    origin += ':';
    origin += std::to_string(*port);
  }
  return origin;
}

}  // namespace kestrav::assets
