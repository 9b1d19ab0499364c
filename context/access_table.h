#pragma once
// The access table: which command keys may be invoked from which windows, web views and origins.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrav {

struct LocalContext {
  friend bool operator==(const LocalContext&, const LocalContext&) = default;
};
struct RemoteContext {
  std::string url_pattern;
  friend bool operator==(const RemoteContext&, const RemoteContext&) = default;
};
// Where a granted request may come from: the shell's own pages, or remote pages matching a pattern.
using ExecutionContext = std::variant<LocalContext, RemoteContext>;

struct AccessEntry {
  ExecutionContext context;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope;
};

struct ScopeValues {
  std::vector<nlohmann::json> allowed;
  std::vector<nlohmann::json> denied;
};

struct AccessTable {
  std::map<std::string, std::vector<AccessEntry>> allowed_commands;
  std::map<std::string, std::vector<AccessEntry>> denied_commands;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  std::map<std::string, ScopeValues> global_scopes;
  bool app_manifest = false;
};

}  // namespace kestrav
