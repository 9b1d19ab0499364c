#include "bridge/eval_scripts.h"

#include <gtest/gtest.h>

namespace kestrav::bridge {
namespace {

TEST(EvalScripts, FormsAreExact) {
  using namespace std::string_literals;
  EXPECT_EQ(callback_call(7, "{\"a\":1}"),
            "window.__KESTRAV_INTERNALS__.runCallback(7, {\"a\":1})");
  EXPECT_EQ(bytes_value("\x00\x01\xff"s), "new Uint8Array([0,1,255]).buffer");
  EXPECT_EQ(bytes_value(""), "new Uint8Array([]).buffer");
  EXPECT_EQ(indexed_json_message("[1]", 3), "{ message: [1], index: 3 }");
  EXPECT_EQ(indexed_bytes_message("\x02"s, 0), "{ message: new Uint8Array([2]).buffer, index: 0 }");
  EXPECT_EQ(indexed_end_marker(2), "{ end: true, index: 2 }");
  EXPECT_EQ(fetch_script(4294967295u, 12),
            "window.__KESTRAV_INTERNALS__.invoke('plugin:__KESTRAV_CHANNEL__|fetch', null, "
            "{ headers: { 'Kestrav-Channel-Id': '12' } }).then((response) => "
            "window.__KESTRAV_INTERNALS__.runCallback(4294967295, response))"
            ".catch(console.error)");
  EXPECT_EQ(indexed_fetch_script(5, 0, 9),
            "window.__KESTRAV_INTERNALS__.invoke('plugin:__KESTRAV_CHANNEL__|fetch', null, "
            "{ headers: { 'Kestrav-Channel-Id': '0' } }).then((response) => "
            "window.__KESTRAV_INTERNALS__.runCallback(5, { message: response, index: 9 }))"
            ".catch(console.error)");
  EXPECT_EQ(console_error("missing `cmd` \"x\"\n"),
            "console.error(\"missing `cmd` \\\"x\\\"\\n\")");
}

TEST(EvalScripts, LargeObjectsAndArraysUseTheJsonLiteralForm) {
  std::string at_limit = "[\"" + std::string(10240 - 4, 'a') + "\"]";
  ASSERT_EQ(at_limit.size(), 10240u);
  EXPECT_EQ(json_value(at_limit), at_limit);

  std::string above = "{\"k\":\"" + std::string(10240 - 8, 'b') + "'\"}";
  ASSERT_EQ(above.size(), 10241u);
  EXPECT_EQ(json_value(above), "JSON.parse('{\"k\":\"" + std::string(10240 - 8, 'b') + "\\'\"}')");

  std::string long_string = "\"" + std::string(20000, 'c') + "\"";
  EXPECT_EQ(json_value(long_string), long_string);
  EXPECT_EQ(json_value(""), "");
}

}  // namespace
}  // namespace kestrav::bridge
