#include "bridge/access_check.h"

#include <algorithm>

#include "bridge/eval_scripts.h"
#include "bridge/grant_patterns.h"

namespace kestrav::bridge {

namespace {
bool context_matches(const ExecutionContext& context, const RequestOrigin& origin) {
  if (std::holds_alternative<LocalContext>(context)) {
    return std::holds_alternative<LocalOrigin>(origin);
  }
  const auto* remote = std::get_if<RemoteOrigin>(&origin);
  return remote != nullptr &&
         url_pattern_matches(std::get<RemoteContext>(context).url_pattern, *remote->page_url);
}

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_matches(pattern, label); });
}

}  // namespace

std::vector<AccessEntry> access_check(const AccessTable& table, std::string_view command_key,
                                      std::string_view window_label, std::string_view webview_label,
                                      const RequestOrigin& origin) {
  std::vector<AccessEntry> kept;
  if (table.allowed_commands.empty()) {
    return kept;
  }
  std::string key(command_key);
  if (table.denied_commands.contains(key)) {
    return kept;
  }
  auto allowed = table.allowed_commands.find(key);
  if (allowed == table.allowed_commands.end()) {
    return kept;
  }
  for (const AccessEntry& entry : allowed->second) {
    if (context_matches(entry.context, origin) &&
        (any_glob_matches(entry.webview_patterns, webview_label) ||
         any_glob_matches(entry.window_patterns, window_label))) {
      kept.push_back(entry);
    }
  }
  return kept;
}

Authorisation Authoriser::authorise(std::string_view command_key, const WebViewRef& webview,
                                    const RequestOrigin& origin) const {
  Authorisation result;
  bool checked;
  {
    std::lock_guard lock(mutex_);
    std::string window_label = webview.window_label();
    result.entries = access_check(table_, command_key, window_label, webview.label(), origin);
    checked = command_key.starts_with("plugin:") || table_.app_manifest;
  }
  result.allowed = !checked || !result.entries.empty() || command_key == kChannelFetchKey;
  if (!result.allowed) {
    result.refusal = "Command " + std::string(command_key) + " not allowed by ACL";
  }
  return result;
}

}  // namespace kestrav::bridge
