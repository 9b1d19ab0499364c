#pragma once
// Which page requests the access table lets through.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invoke.h"
#include "bridge/webview_ref.h"
#include "context/access_table.h"

namespace kestrav::bridge {

// The entries granting `command_key` to this window, web view and origin; empty when none does.
// A deny entry for the key refuses it whatever else matches.
std::vector<AccessEntry> access_check(const AccessTable& table, std::string_view command_key,
                                      std::string_view window_label, std::string_view webview_label,
                                      const RequestOrigin& origin);

struct Authorisation {
  bool allowed = false;
  std::vector<AccessEntry> entries;  // what the check kept, copied out of the table
  std::string refusal;               // the page's error text when not allowed
};

// Owns the access table and the lock in front of it.
class Authoriser {
 public:
  explicit Authoriser(AccessTable table) : table_(std::move(table)) {}

  // Takes the table's lock, then (through window_label()) the window's; releases both before
  // returning, so nothing of the request runs under them.
  Authorisation authorise(std::string_view command_key, const WebViewRef& webview,
                          const RequestOrigin& origin) const;

 private:
  mutable std::mutex mutex_;
  AccessTable table_;
};

}  // namespace kestrav::bridge
