#pragma once
// The runtime's rules for WebResourceRequested filters: an address without its fragment matches a
// filter's glob-style wildcard text ("*" any run of characters, "?" exactly one), a request's kind
// matches the filter's resource context (ALL matches every kind), and where the request comes
// from matches the filter's source kinds; a filter of the first call takes only the documents'
// own requests, none made in a cross-origin frame.

#include <string>
#include <string_view>
#include <vector>

#include "tests/wine/webview/engine.h"
#include "tests/wine/webview/sdk.h"

namespace standin::chromium {

struct RequestSource {
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kind;
  bool cross_origin_frame;
};

bool wildcard_match(std::string_view pattern, std::string_view text);
// The resource context of a request of the DevTools protocol's resource type.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context(std::string_view devtools_type);
bool any_filter_matches(const std::vector<ResourceFilter>& filters, std::string_view uri,
                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, RequestSource source);

}  // namespace standin::chromium
