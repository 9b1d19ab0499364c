// Runs the filled initialization scripts in Node's script engine against a stand-in document
// (page_scripts_harness.js); the end-to-end tests run the same scripts in the real engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "bridge/events/event_family_script.h"
#include "bridge/events/snippets.h"
#include "bridge/scripts/init_scripts.h"
#include "bridge/scripts/platform_traits.h"
#include "tests/bridge/test_platforms.h"

namespace kestrav::bridge {
namespace {

// Every character class of the Z85 alphabet that could trouble a script literal.
constexpr std::string_view kInvokeKey = "0Ab.-:+=^!/*?&<>()[]";

std::vector<std::string> page(const PlatformTraits& platform, PageBridgeSettings settings,
                              bool https = false) {
  settings.platform = platform;
  const std::vector<std::string> family = {path_constants_script(platform), event_family_script(),
                                           drag_region_script()};
  std::vector<std::string> scripts = {host_bridge_script(
      platform.http_scheme_form ? platforms::kWebView2Post : platforms::kWebKitPost)};
  for (auto& script : initialization_scripts(render_invoke_script(kInvokeKey), family, settings,
                                             {"main", "main", https})) {
    scripts.push_back(std::move(script));
  }
  return scripts;
}

nlohmann::json schemes(const PlatformTraits& platform, bool https) {
  return {{"asset", custom_scheme_base(platform, "asset", https)},
          {"ipc", custom_scheme_base(platform, "ipc", https)}};
}

nlohmann::json fixture() {
  PageBridgeSettings plain{platforms::kLinux};
  PageBridgeSettings frozen{platforms::kLinux, true};
  PageBridgeSettings no_dispatch{platforms::kLinux, false, "none"};
  const std::array<std::uint32_t, 2> both = {0, 1};
  const std::array<std::uint32_t, 1> unknown = {7};
  const std::array<std::uint32_t, 1> first = {0};
  const std::string any = R"({"kind":"Any"})";
  return {
      {"key", kInvokeKey},
      {"pages",
       {{"linux", page(platforms::kLinux, plain)},
        {"windows", page(platforms::kWindows, plain)},
        {"windowsHttps", page(platforms::kWindows, plain, true)},
        {"frozenPrototype", page(platforms::kLinux, frozen)},
        {"noDispatch", page(platforms::kLinux, no_dispatch)}}},
      {"expect",
       {{"schemes",
         {{"linux", schemes(platforms::kLinux, false)},
          {"windows", schemes(platforms::kWindows, false)},
          {"windowsHttps", schemes(platforms::kWindows, true)}}}}},
      {"snippets",
       {{"tableName", kListenerTableName},
        {"handlers", {101, 102}},
        {"listen",
         {listen_snippet("kestrav://resize", any, 101, 0),
          listen_snippet("kestrav://resize", any, 102, 1)}},
        {"emit", emit_snippet("kestrav://resize", R"({"width":10,"height":20})", both)},
        {"emitUnknownId", emit_snippet("kestrav://resize", "null", unknown)},
        {"emitOtherEvent", emit_snippet("other", "null", first)}}},
  };
}

TEST(PageScriptsTest, BehaveAsStatedInAScriptEngine) {
  // The tests set installs Node.js: without it this fails rather than passing unchecked.
  ASSERT_EQ(std::system("command -v node >/dev/null 2>&1"), 0)
      << "node is not installed: bash tools/install-deps.sh tests installs it";
  const std::string path = ::testing::TempDir() + "page_scripts_fixture.json";
  std::ofstream(path) << fixture().dump();

  // A hang in the page scripts (an endless fallback loop, say) fails the test instead of stalling
  // it.
  const std::string command = "timeout 120 node '" KESTRAV_PAGE_HARNESS "' '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrav::bridge
