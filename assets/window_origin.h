#pragma once
#include <string>

#include "base/url.h"

namespace kestrav::assets {

// The origin the asset scheme grants in "Access-Control-Allow-Origin", from the web view's start
// URL: "null" for data URLs; "http://<scheme>.localhost" for any other scheme than http and https
// ("https://" when the web view uses the https form), the form in which the web view reaches
// custom schemes; for http and https the scheme and host, with the port only when the URL names
// one.
std::string window_origin(const Url& start_url, bool use_https_scheme);

}  // namespace kestrav::assets
