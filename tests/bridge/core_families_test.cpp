#include "bridge/core_families.h"

#include <gtest/gtest.h>

#include "context/core_permissions.h"

namespace kestrav::bridge {
namespace {

TEST(CoreFamilies, RegisteredNamesAndCommandsComeFromTheManifests) {
  auto families = core_families(core_manifests());
  std::map<std::string, std::size_t> sizes;
  for (const auto& family : families) {
    sizes[family.name] = family.commands.size();
  }
  EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"app", 14},
                                                       {"event", 4},
                                                       {"image", 5},
                                                       {"menu", 22},
                                                       {"path", 8},
                                                       {"resources", 1},
                                                       {"webview", 18},
                                                       {"window", 76}}));
  auto window = std::find_if(families.begin(), families.end(),
                             [](const CommandFamily& f) { return f.name == "window"; });
  EXPECT_TRUE(window->knows("set_title"));
  EXPECT_TRUE(window->knows("internal_toggle_maximize"));
  EXPECT_FALSE(window->knows("set-title"));
  EXPECT_FALSE(window->knows(""));
}

}  // namespace
}  // namespace kestrav::bridge
