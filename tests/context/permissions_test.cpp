#include "context/core_permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrav {
namespace {

using Strings = std::vector<std::string>;

TEST(CoreManifests, HoldTheTenFamiliesWith318Permissions) {
  const auto manifests = core_manifests();
  Strings keys;
  std::size_t permissions = 0;
  for (const auto& [key, manifest] : manifests) {
    keys.push_back(key);
    permissions += manifest.permissions.size();
    EXPECT_TRUE(manifest.permission_groups.empty()) << key;
    EXPECT_FALSE(manifest.global_scope_schema) << key;
  }
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                           "core:resources", "core:tray", "core:webview", "core:window"}));
  EXPECT_EQ(permissions, 318u);
}

TEST(CoreManifests, PairEveryCommandWithAnAllowAndADenyPermission) {
  const struct {
    const char* family;
    std::size_t commands;
  } counts[] = {{"core:app", 14},  {"core:event", 4},    {"core:image", 5},
                {"core:menu", 22}, {"core:path", 8},     {"core:resources", 1},
                {"core:tray", 11}, {"core:webview", 18}, {"core:window", 76}};
  const auto manifests = core_manifests();
  for (const auto& count : counts) {
    SCOPED_TRACE(count.family);
    const Manifest& manifest = manifests.at(count.family);
    EXPECT_EQ(manifest.permissions.size(), 2 * count.commands);
    for (const auto& [id, permission] : manifest.permissions) {
      EXPECT_EQ(permission.identifier, id);
      EXPECT_FALSE(permission.allowed_scope || permission.denied_scope || permission.platforms ||
                   permission.version || permission.description);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-")) << id;
      const Strings& named = allow ? permission.allowed_commands : permission.denied_commands;
      const Strings& other = allow ? permission.denied_commands : permission.allowed_commands;
      ASSERT_EQ(named.size(), 1u) << id;
      EXPECT_TRUE(other.empty()) << id;
      std::string expected_id = (allow ? "allow-" : "deny-") + named[0];
      std::replace(expected_id.begin(), expected_id.end(), '_', '-');
      EXPECT_EQ(id, expected_id);
      const std::string twin = allow ? "deny-" + id.substr(6) : "allow-" + id.substr(5);
      EXPECT_TRUE(manifest.permissions.contains(twin)) << id;
    }
  }
}

TEST(CoreManifests, ListDefaultGroupsInTheirOrder) {
  const auto manifests = core_manifests();
  const struct {
    const char* family;
    Strings members;
  } groups[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-kestrav-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:resources", {"allow-close"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
  };
  for (const auto& group : groups) {
    SCOPED_TRACE(group.family);
    const auto& found = manifests.at(group.family).default_group;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->identifier, "default");
    EXPECT_EQ(found->description, "");
    EXPECT_EQ(found->members, group.members);
  }
  EXPECT_TRUE(manifests.at("core").permissions.empty());
  const struct {
    const char* family;
    std::size_t size;
    const char* first;
    const char* last;
  } ends[] = {{"core:image", 5, "allow-new", "allow-size"},
              {"core:menu", 22, "allow-new", "allow-set-icon"},
              {"core:path", 8, "allow-resolve-directory", "allow-is-absolute"},
              {"core:tray", 11, "allow-new", "allow-set-show-menu-on-left-click"},
              {"core:window", 26, "allow-get-all-windows", "allow-internal-toggle-maximize"}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.family);
    const Manifest& manifest = manifests.at(end.family);
    const Strings& members = manifest.default_group->members;
    ASSERT_EQ(members.size(), end.size);
    EXPECT_EQ(members.front(), end.first);
    EXPECT_EQ(members.back(), end.last);
    for (const std::string& member : members) {
      EXPECT_TRUE(manifest.permissions.contains(member)) << member;
    }
  }
}

}  // namespace
}  // namespace kestrav
