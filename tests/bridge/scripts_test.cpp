#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/scripts/init_scripts.h"
#include "bridge/scripts/platform_traits.h"
#include "bridge/scripts/script_sources.h"
#include "bridge/scripts/template.h"
#include "tests/bridge/test_platforms.h"

namespace kestrav::bridge {
namespace {

using platforms::kLinux;
using platforms::kWindows;
using ::testing::HasSubstr;
using ::testing::Not;

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(TemplateTest, FillsEveryOccurrenceOfEachMarker) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a __TEMPLATE_text__ b __TEMPLATE_text__", R"(a JSON.parse('"v"') b JSON.parse('"v"'))"},
      {"x = __RAW_code__;", "x = 1 + 1;"},
      {"__TEMPLATE_record__", R"(JSON.parse('{"k":"it\'s a \\\\ b"}'))"},
      // Markers without a field, and text that only looks like one, stay as they are.
      {"__TEMPLATE_other__ __RAW_other__ __TEMPLATE_text",
       "__TEMPLATE_other__ __RAW_other__ __TEMPLATE_text"},
      {"___RAW_code__", "_1 + 1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string filled = Template(c.source)
                             .json("text", "v")
                             .json("record", {{"k", "it's a \\ b"}})
                             .raw("code", "1 + 1")
                             .render();
    EXPECT_EQ(filled, c.expected) << c.source;
  }
}

TEST(TemplateTest, InsertedValuesAreNotFilledAgain) {
  // A value that carries marker text must not pull another field's value into the script.
  std::string filled = Template("a: __RAW_first__, b: __RAW_second__")
                           .raw("first", "'__RAW_second__'")
                           .raw("second", "2")
                           .render();
  EXPECT_EQ(filled, "a: '__RAW_second__', b: 2");
}

TEST(TemplateTest, TextThatIsNotUtf8CannotBeFilledIn) {
  EXPECT_THROW(Template("__TEMPLATE_x__").json("x", std::string("\xff")),
               nlohmann::json::exception);
}

TEST(PlatformTraitsTest, CustomSchemeOrigins) {
  EXPECT_EQ(custom_scheme_base(kWindows, "ipc", false), "http://ipc.localhost");
  EXPECT_EQ(custom_scheme_base(kWindows, "kestrav", true), "https://kestrav.localhost");
  EXPECT_EQ(custom_scheme_base(kLinux, "ipc", false), "ipc://localhost");
  EXPECT_EQ(custom_scheme_base(kLinux, "kestrav", true), "kestrav://localhost");
}

TEST(InvokeScriptTest, HoldsTheKeyOnceInAConstantOutsidePostMessage) {
  const std::string key = "rK1'a\\bc.defgh-ijklm";
  const std::string script = render_invoke_script(key);
  EXPECT_THAT(
      script,
      HasSubstr(R"(const __KESTRAV_INVOKE_KEY__ = JSON.parse('"rK1\'a\\\\bc.defgh-ijklm"'))"));
  EXPECT_EQ(count(script, "rK1"), 1u);
  EXPECT_THAT(script, HasSubstr("const processIpcMessage = function processIpcMessage(message)"));
  EXPECT_THAT(script, Not(HasSubstr("__TEMPLATE_")));
  EXPECT_THAT(script, Not(HasSubstr("__RAW_")));
}

TEST(HostBridgeScriptTest, HandsTheTextToTheEnginesChannel) {
  EXPECT_THAT(
      host_bridge_script(platforms::kWebView2Post),
      HasSubstr("Object.freeze({ postMessage: (s) => window.chrome.webview.postMessage(s) })"));
}

TEST(PathConstantsScriptTest, ComesFromThePlatform) {
  EXPECT_THAT(path_constants_script(kWindows),
              HasSubstr(R"({ sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"') })"));
  EXPECT_THAT(path_constants_script(kLinux),
              HasSubstr(R"({ sep: JSON.parse('"/"'), delimiter: JSON.parse('":"') })"));
}

class InitializationScriptsTest : public ::testing::Test {
 protected:
  std::vector<std::string> list(const PageBridgeSettings& settings,
                                const WebviewScriptInputs& webview) {
    return initialization_scripts("INVOKE", family_, settings, webview);
  }

  std::vector<std::string> family_ = {"PATH", "EVENT", "DRAG"};
  PageBridgeSettings settings_{kWindows};
  WebviewScriptInputs main_{"main", "main", false};
};

TEST_F(InitializationScriptsTest, KeepsTheStatedOrder) {
  const auto scripts = list(settings_, main_);
  ASSERT_EQ(scripts.size(), 7u);
  EXPECT_EQ(scripts[0], script_sources::bootstrap);
  EXPECT_EQ(scripts[1], "INVOKE");
  EXPECT_THAT(scripts[2], HasSubstr("currentWindow: { label: \"main\" }"));
  EXPECT_THAT(scripts[2], HasSubstr("currentWebview: { label: \"main\" }"));
  EXPECT_EQ(scripts[4], "PATH");
  EXPECT_EQ(scripts[5], "EVENT");
  EXPECT_EQ(scripts[6], "DRAG");
  for (const auto& script : scripts) {
    EXPECT_THAT(script, Not(HasSubstr("__TEMPLATE_")));
    EXPECT_THAT(script, Not(HasSubstr("__RAW_")));
  }
}

TEST_F(InitializationScriptsTest, CombinedBridgeHoldsItsPartsInOrder) {
  const std::string combined = list(settings_, main_)[3];
  const std::vector<std::string_view> parts_in_order = {
      "__KESTRAV_PATTERN__', {\n    value: deepFreeze(JSON.parse('{\"pattern\":\"brownfield\"}'))",
      "brownfield: (message) => internals.postMessage(message)",
      "function convertFileSrc(",
      "'__internal_unstable_listeners_function_id__'",
  };
  std::size_t at = 0;
  for (auto part : parts_in_order) {
    auto found = combined.find(part, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found;
  }
  EXPECT_THAT(combined, Not(HasSubstr("Object.freeze(Object.prototype)")));
  settings_.freeze_prototype = true;
  const std::string frozen = list(settings_, main_)[3];
  EXPECT_LT(frozen.find("Object.freeze(Object.prototype)"), frozen.find("deepFreeze"));
}

TEST_F(InitializationScriptsTest, ProtocolSchemeFollowsTheHttpsForm) {
  EXPECT_THAT(list(settings_, main_)[3],
              HasSubstr(R"(const protocolScheme = JSON.parse('"http"'))"));
  main_.use_https_scheme = true;
  EXPECT_THAT(list(settings_, main_)[3],
              HasSubstr(R"(const protocolScheme = JSON.parse('"https"'))"));
}

TEST_F(InitializationScriptsTest, LabelsAreJsonStringLiterals) {
  const auto scripts = list(settings_, {"w\"1", "v'</script>", false});
  EXPECT_THAT(scripts[2], HasSubstr(R"(currentWindow: { label: "w\"1" })"));
  EXPECT_THAT(scripts[2], HasSubstr(R"(currentWebview: { label: "v'</script>" })"));
}

TEST_F(InitializationScriptsTest, ALabelThatIsNotUtf8FailsThePreparation) {
  EXPECT_THROW(list(settings_, {"main", "\xc3", false}), nlohmann::json::exception);
}

}  // namespace
}  // namespace kestrav::bridge
