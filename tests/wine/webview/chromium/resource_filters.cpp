#include "tests/wine/webview/chromium/resource_filters.h"

#include <utility>

namespace standin::chromium {

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Greedy with one point of return for the last "*": linear in practice, never exponential.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context(std::string_view type) {
  static const std::pair<std::string_view, COREWEBVIEW2_WEB_RESOURCE_CONTEXT> kContexts[] = {
      {"Document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
      {"Stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
      {"Image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},
      {"Media", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA},
      {"Font", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT},
      {"Script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
      {"XHR", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST},
      {"Fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
      {"TextTrack", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK},
      {"EventSource", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE},
      {"WebSocket", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET},
      {"Manifest", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST},
      {"SignedExchange", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE},
      {"Ping", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING},
      {"CSPViolationReport", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT},
  };
  for (const auto& [name, context] : kContexts) {
    if (name == type) {
      return context;
    }
  }
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;  // preflights among them
}

bool any_filter_matches(const std::vector<ResourceFilter>& filters, std::string_view uri,
                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, RequestSource source) {
  uri = uri.substr(0, uri.find('#'));
  for (const ResourceFilter& filter : filters) {
    const bool from_source =
        filter.legacy ? source.kind == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT &&
                            !source.cross_origin_frame
                      : (filter.sources & source.kind) != 0;
    if (from_source &&
        (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
        wildcard_match(filter.uri, uri)) {
      return true;
    }
  }
  return false;
}

}  // namespace standin::chromium
