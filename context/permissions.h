#pragma once
// Family manifests: the permissions that exist for each core command family.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access_table.h"

namespace kestrav {

enum class TargetPlatform { windows, linux, macos, android, ios };

struct Permission {
  std::string identifier;  // "allow-set-title"
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> allowed_scope;
  std::optional<std::vector<nlohmann::json>> denied_scope;
  std::optional<std::vector<TargetPlatform>> platforms;  // absent: every platform
  std::optional<std::uint32_t> version;
  std::optional<std::string> description;
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  // Permission identifiers of the same manifest, or "<family key>:<group>" references.
  std::vector<std::string> members;
};

struct Manifest {
  std::optional<PermissionGroup> default_group;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionGroup> permission_groups;
  std::optional<nlohmann::json> global_scope_schema;
};

// Family manifests by family key ("core", "core:app", ...) and the access table built from them.
struct PermissionData {
  std::map<std::string, Manifest> manifests;
  AccessTable access_table;
};

}  // namespace kestrav
