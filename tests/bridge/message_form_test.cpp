#include "bridge/message_form.h"

#include <gtest/gtest.h>

namespace kestrav::bridge {
namespace {

std::string failure_of(std::string_view text) {
  auto parsed = parse_invoke_message(text);
  return parsed ? "<parsed>" : parsed.error();
}

constexpr std::string_view kValid =
    R"({"cmd":"plugin:app|version","callback":1,"error":4294967295,"payload":{"a":[1]},)"
    R"("options":{"headers":{"Kestrav-Channel-Id":"7"},"customProtocolIpcBlocked":true},)"
    R"("__KESTRAV_INVOKE_KEY__":"key"})";

TEST(MessageForm, ReadsEveryMember) {
  auto parsed = parse_invoke_message(kValid);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const InvokeMessage& message = *parsed;
  EXPECT_EQ(message.command_key, "plugin:app|version");
  EXPECT_EQ(message.callback_id, 1u);
  EXPECT_EQ(message.error_id, 4294967295u);
  EXPECT_EQ(message.payload, nlohmann::json::parse(R"({"a":[1]})"));
  EXPECT_EQ(message.headers, (http::Headers{{"Kestrav-Channel-Id", "7"}}));
  EXPECT_TRUE(message.custom_protocol_ipc_blocked);
  EXPECT_EQ(message.invoke_key, "key");
}

TEST(MessageForm, OptionsMayBeAbsentOrNull) {
  for (std::string_view options : {"", R"("options":null,)", R"("options":{},)"}) {
    std::string text = R"({"cmd":"x","callback":1,"error":2,"payload":null,)" +
                       std::string(options) + R"("__KESTRAV_INVOKE_KEY__":"k"})";
    auto parsed = parse_invoke_message(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_FALSE(parsed->custom_protocol_ipc_blocked);
    EXPECT_TRUE(parsed->headers.empty());
  }
}

TEST(MessageForm, FailuresNameTheMemberAtFault) {
  struct Case {
    std::string_view text;
    std::string failure;
  };
  const Case cases[] = {
      {"{}", "invalid IPC message: missing member `cmd`"},
      {"[]", "invalid IPC message: expected an object, found array"},
      {R"({"cmd":1})", "invalid IPC message: member `cmd` must be a string, found number"},
      {R"({"cmd":"x"})", "invalid IPC message: missing member `callback`"},
      {R"({"cmd":"x","callback":-1})",
       "invalid IPC message: member `callback` must be an unsigned 32-bit integer, found -1"},
      {R"({"cmd":"x","callback":1,"error":4294967296})",
       "invalid IPC message: member `error` must be an unsigned 32-bit integer, found 4294967296"},
      {R"({"cmd":"x","callback":1.5})",
       "invalid IPC message: member `callback` must be an unsigned 32-bit integer, found 1.5"},
      {R"({"cmd":"x","callback":1,"error":"2"})",
       "invalid IPC message: member `error` must be an unsigned 32-bit integer, found string"},
      {R"({"cmd":"x","callback":1,"error":2})", "invalid IPC message: missing member `payload`"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":[]})",
       "invalid IPC message: member `options` must be an object or null, found array"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":null}})",
       "invalid IPC message: member `options.headers` must be an object, found null"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"customProtocolIpcBlocked":1}})",
       "invalid IPC message: member `options.customProtocolIpcBlocked` must be a boolean, found "
       "number"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"A":1}}})",
       "invalid IPC message: member `options.headers` entry `A` must be a string, found number"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"A B":"v"}}})",
       "invalid IPC message: `options.headers` holds an invalid header name `A B` (value `v`)"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"":"v"}}})",
       "invalid IPC message: `options.headers` holds an invalid header name `` (value `v`)"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"A":"a\nb"}}})",
       "invalid IPC message: `options.headers` holds an invalid value `a\nb` for header `A`"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0})",
       "invalid IPC message: missing member `__KESTRAV_INVOKE_KEY__`"},
      {"{",
       "parse error at line 1, column 2: syntax error while parsing object key - unexpected "
       "end of input; expected string literal"},
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"\"\xff\"",
       "parse error at line 1, column 2: syntax error while parsing value - invalid "
       "string: ill-formed UTF-8 byte; last read: '\"\xff'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of(c.text), c.failure) << c.text;
  }
}

TEST(MessageForm, DeepNestingIsRefused) {
  std::string deep = R"({"cmd":"x","callback":1,"error":2,"payload":)" + std::string(200, '[') +
                     std::string(200, ']') + R"(,"__KESTRAV_INVOKE_KEY__":"k"})";
  EXPECT_EQ(failure_of(deep), "nesting deeper than 128 levels at line 1, column 172");
  std::string ok = R"({"cmd":"x","callback":1,"error":2,"payload":)" + std::string(127, '[') +
                   std::string(127, ']') + R"(,"__KESTRAV_INVOKE_KEY__":"k"})";
  EXPECT_EQ(failure_of(ok), "<parsed>");
}

}  // namespace
}  // namespace kestrav::bridge
