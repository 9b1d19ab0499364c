#pragma once
// The runtime's rules for WebResourceRequested filters: an address matches a filter's glob-style
// wildcard text ("*" any run of characters, "?" exactly one), and a request's kind matches the
// filter's resource context (ALL matches every kind).

#include <string>
#include <string_view>
#include <vector>

#include "tests/wine/webview/sdk.h"

namespace standin::chromium {

struct ResourceFilter {
  std::string uri;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
};

bool wildcard_match(std::string_view pattern, std::string_view text);
// The resource context of a request of the DevTools protocol's resource type.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context(std::string_view devtools_type);
bool any_filter_matches(const std::vector<ResourceFilter>& filters, std::string_view uri,
                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

}  // namespace standin::chromium
