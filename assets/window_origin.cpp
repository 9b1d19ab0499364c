#include "assets/window_origin.h"

#include "assets/asset_scheme.h"

namespace kestrav::assets {

std::string window_origin(const Url& start_url, bool use_https_scheme) {
  const std::string& scheme = start_url.scheme();
  if (scheme == "data")
    return "null";
  if (scheme != "http" && scheme != "https") {
    return scheme_base(scheme, /*http_form=*/true, use_https_scheme);
  }
  if (!start_url.host())
    return "null";
  std::string origin = scheme + "://" + start_url.host()->text;
  if (start_url.port())
    origin += ":" + std::to_string(*start_url.port());
  return origin;
}

}  // namespace kestrav::assets
