#include "bridge/message_form.h"

#include "bridge/input_limits.h"
#include "bridge/json_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrav::bridge {
namespace {

// The message as a request allowed to run sees it, its headers read.
Result<InvokeMessage> parse(std::string_view text) {
  auto parsed = parse_invoke_message(share_text(std::string(text)),
                                     Url::parse("https://app.quorvel.tech/").value());
  if (parsed) {
    if (auto failure = read_message_headers(*parsed)) {
      return Failure{std::move(*failure)};
    }
  }
  return parsed;
}

std::string failure_of(std::string_view text) {
  auto parsed = parse(text);
  return parsed ? "<parsed>" : parsed.error();
}

constexpr std::string_view kValid =
    R"({"cmd":"plugin:app|version","callback":1,"error":4294967295,"payload":{"a":[1]},)"
    R"("options":{"headers":{"Kestrav-Channel-Id":"7"},"customProtocolIpcBlocked":true},)"
    R"("__KESTRAV_INVOKE_KEY__":"key"})";

TEST(MessageForm, ReadsEveryMember) {
  auto parsed = parse(kValid);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  InvokeRequest& message = (*parsed).request;
  EXPECT_EQ(message.command_key, "plugin:app|version");
  EXPECT_EQ(message.callback_id, 1u);
  EXPECT_EQ(message.error_id, 4294967295u);
  EXPECT_EQ(*json_body(message.body), nlohmann::json::parse(R"({"a":[1]})"));
  EXPECT_EQ(message.headers, (http::Headers{{"Kestrav-Channel-Id", "7"}}));
  EXPECT_TRUE(parsed->custom_protocol_ipc_blocked);
  EXPECT_EQ(message.invoke_key, "key");
}

TEST(MessageForm, OptionsMayBeAbsentOrNull) {
  for (std::string_view options : {"", R"("options":null,)", R"("options":{},)"}) {
    std::string text = R"({"cmd":"x","callback":1,"error":2,"payload":null,)" +
                       std::string(options) + R"("__KESTRAV_INVOKE_KEY__":"k"})";
    auto parsed = parse(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_FALSE(parsed->custom_protocol_ipc_blocked);
    EXPECT_TRUE(parsed->request.headers.empty());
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
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"A":1}},"__KESTRAV_INVOKE_KEY__":"k"})",
       "invalid IPC message: member `options.headers` entry `A` must be a string, found number"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"A B":"v"}},"__KESTRAV_INVOKE_KEY__":"k"})",
       "invalid IPC message: `options.headers` holds an invalid header name `A B` (value `v`)"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"":"v"}},"__KESTRAV_INVOKE_KEY__":"k"})",
       "invalid IPC message: `options.headers` holds an invalid header name `` (value `v`)"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":{"A":"a\nb"}},"__KESTRAV_INVOKE_KEY__":"k"})",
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

std::string with_headers(const std::string& headers) {
  return R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":)" + headers +
         R"(},"__KESTRAV_INVOKE_KEY__":"k"})";
}

// `count` entries named h0, h1... (or all `h` when `same`), each with the value "v".
std::string entries(std::size_t count, bool same = false) {
  std::string out = "{";
  for (std::size_t i = 0; i < count; ++i) {
    out += (i == 0 ? "\"h" : ",\"h") + (same ? "" : std::to_string(i)) + "\":\"v\"";
  }
  return out + "}";
}

TEST(MessageForm, HeadersAreBoundedAndQuotedByTheirHead) {
  const std::string many =
      "invalid IPC message: member `options.headers` holds more than 1000 headers";
  // {"a":"vvv..."} of exactly the bound, and one byte more.
  const std::string at_bound = R"({"a":")" + std::string(kMaxMessageHeadersText - 8, 'v') + R"("})";
  const std::string long_name(100, 'n');
  struct Case {
    std::string headers;
    std::string failure;  // empty: read, with `count` headers
    std::size_t count = 0;
  };
  const std::vector<Case> cases{
      {entries(1000), "", 1000},
      {entries(1001), many},
      // Repeated names are counted as the text holds them.
      {entries(1001, true), many},
      {entries(1000, true), "", 1},
      {at_bound, "", 1},
      {R"({"a":")" + std::string(kMaxMessageHeadersText - 7, 'v') + R"("})",
       "invalid IPC message: member `options.headers` is larger than 65536 bytes"},
      // A later `options` or `headers` replaces the earlier, and its bounds count.
      {entries(1001) + R"(,"headers":{"a":"1"})", "", 1},
      {R"({"a b )" + long_name + R"(":")" + long_name + R"("})",
       "invalid IPC message: `options.headers` holds an invalid header name `a b " +
           long_name.substr(0, 36) + "...` (value `" + long_name.substr(0, 40) + "...`)"},
      {R"({"a":")" + long_name + R"(\n"})",
       "invalid IPC message: `options.headers` holds an invalid value `" + long_name.substr(0, 40) +
           "...` for header `a`"},
  };
  for (const Case& c : cases) {
    const std::string text = with_headers(c.headers);
    auto parsed = parse(text);
    if (c.failure.empty()) {
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      EXPECT_EQ((*parsed).request.headers.size(), c.count) << c.headers.substr(0, 80);
    } else {
      EXPECT_EQ(parsed.ok() ? "<parsed>" : parsed.error(), c.failure) << c.headers.substr(0, 80);
    }
  }
  auto replaced = parse(R"({"cmd":"x","callback":1,"error":2,"payload":0,"options":{"headers":)" +
                        entries(1001) + R"(},"options":{},"__KESTRAV_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  EXPECT_TRUE((*replaced).request.headers.empty());
}

TEST(MessageForm, DeepNestingIsRefused) {
  std::string deep = R"({"cmd":"x","callback":1,"error":2,"payload":)" + std::string(200, '[') +
                     std::string(200, ']') + R"(,"__KESTRAV_INVOKE_KEY__":"k"})";
  EXPECT_EQ(failure_of(deep), "nesting deeper than 128 levels at line 1, column 172");
  std::string ok = R"({"cmd":"x","callback":1,"error":2,"payload":)" + std::string(127, '[') +
                   std::string(127, ']') + R"(,"__KESTRAV_INVOKE_KEY__":"k"})";
  EXPECT_EQ(failure_of(ok), "<parsed>");
}

// The members are read without building the text: whatever their order, repetition or the
// payload's shape, the request is what the whole text's value says, and the last of a repeated
// member counts.
TEST(MessageForm, StreamingReadMatchesTheTextsValue) {
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  const std::string_view texts[] = {
      R"({"__KESTRAV_INVOKE_KEY__":"k","payload":[1,{"a":"]}\""}],"error":2,"callback":1,)"
      R"("cmd":"x"})",
      R"({"cmd":1,"cmd":"x","callback":"1","callback":1,"error":2,"payload":1,"payload":)"
      R"({"b":[]},"options":{"headers":{"A":1}},"options":{"headers":{"A":"1","A":"2","B":"3"},)"
      R"("customProtocolIpcBlocked":true},"__KESTRAV_INVOKE_KEY__":"k"})",
      "{ \"cmd\" : \"x\" ,\n\t\"callback\" :\r 4294967295 , \"error\" : 0 , \"payload\" :  "
      "-9223372036854775808 , \"__KESTRAV_INVOKE_KEY__\" : \"k\" }",
      R"({"cmd":"x","callback":1,"error":2,"__KESTRAV_INVOKE_KEY__":"k","payload":)"
      R"(18446744073709551615})",
      R"({"cmd":"x","callback":1,"error":2,"__KESTRAV_INVOKE_KEY__":"k","payload":1.5e308})",
      R"({"cmd":"x","callback":1,"error":2,"__KESTRAV_INVOKE_KEY__":"k","payload":"\u00e9\\]"})",
      R"({"cmd":"x","callback":1,"error":2,"__KESTRAV_INVOKE_KEY__":"k","payload":null,)"
      R"("options":{"headers":{"A":"1"},"headers":{}},"extra":{"payload":[9],"cmd":7}})",
  };
  for (std::string_view text : texts) {
    auto parsed = parse(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error() << "\n" << text;
    InvokeRequest& request = (*parsed).request;
    const nlohmann::json whole = nlohmann::json::parse(text);
    EXPECT_EQ(request.command_key, whole["cmd"]) << text;
    EXPECT_EQ(request.callback_id, whole["callback"]) << text;
    EXPECT_EQ(request.error_id, whole["error"]) << text;
    EXPECT_EQ(*json_body(request.body), whole["payload"]) << text;
    http::Headers headers;
    const nlohmann::json options = whole.value("options", nlohmann::json::object());
    const nlohmann::json named = options.value("headers", nlohmann::json::object());
    for (const auto& [name, value] : named.items()) {
      headers.append(name, value.get<std::string>());
    }
    EXPECT_EQ(request.headers, headers) << text;
    EXPECT_EQ((*parsed).custom_protocol_ipc_blocked,
              options.value("customProtocolIpcBlocked", false))
        << text;
  }
  std::string nested = R"({"cmd":"x","callback":1,"error":2,"payload":)" + deep +
                       R"(,"__KESTRAV_INVOKE_KEY__":"k"})";
  auto parsed = parse(nested);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*json_body((*parsed).request.body), nlohmann::json::parse(deep));
}

TEST(MessageForm, StreamingReadFailsAsTheTreeDid) {
  const std::string head = R"({"cmd":"x","callback":1,"error":2,"__KESTRAV_INVOKE_KEY__":"k",)";
  const std::string large(std::size_t{4} << 20, ' ');
  struct Case {
    std::string text;
    std::string failure;  // empty: the tree parser's own failure for the text
  };
  const Case cases[] = {
      // Headers are judged in the order of their names, the last of a repeated one counting.
      {head + R"("payload":0,"options":{"headers":{"B":"1","A":2}}})",
       "invalid IPC message: member `options.headers` entry `A` must be a string, found number"},
      {head + R"("payload":0,"options":{"headers":{"A":"1","A":"a\u0001"}}})",
       "invalid IPC message: `options.headers` holds an invalid value `a\x01` for header `A`"},
      {R"({"cmd":"x","cmd":1})",
       "invalid IPC message: member `cmd` must be a string, found number"},
      {head + R"("payload":0,"options":null,"options":{"customProtocolIpcBlocked":"1"}})",
       "invalid IPC message: member `options.customProtocolIpcBlocked` must be a boolean, found "
       "string"},
      {R"({"callback":1,"error":2,"payload":0,"cmd":"x","callback":-0.0})",
       "invalid IPC message: member `callback` must be an unsigned 32-bit integer, found -0.0"},
      {"[" + large + "]", "invalid IPC message: expected an object, found array"},
      {"\"" + large + "\"", "invalid IPC message: expected an object, found string"},
      // A member that is not read still has to be valid, to the last byte.
      {head + "\"payload\":[\"" + large + "\xff\"]}", ""},
      {head + R"("payload":[1e400]})", ""},
      {head + R"("payload":[18446744073709551616, -9223372036854775809]})", "<parsed>"},
      {head + R"("payload":0} {})", ""},
      {"[" + large + "]]", ""},
      {head + R"("payload":{"a":1,})", ""},
  };
  for (const auto& c : cases) {
    const std::string expected = c.failure.empty() ? parse_json_text(c.text).error() : c.failure;
    ASSERT_FALSE(expected.empty()) << c.text.substr(0, 80);
    const std::string failure = failure_of(c.text);
    EXPECT_EQ(failure.substr(0, 200), expected.substr(0, 200)) << c.text.substr(0, 80);
    EXPECT_EQ(failure.size(), expected.size()) << c.text.substr(0, 80);
  }
}

TEST(MessageForm, ALargePayloadIsLeftInTheText) {
  std::string payload = "[";
  for (int i = 0; i < 1 << 20; ++i) {
    payload += "[],";
  }
  payload += "[]]";
  const std::string text = R"({"cmd":"x","callback":1,"error":2,"payload":)" + payload +
                           R"(,"__KESTRAV_INVOKE_KEY__":"k"})";
  auto parsed = parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto* left = std::get_if<JsonText>(&(*parsed).request.body);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->view(), payload);
}

}  // namespace
}  // namespace kestrav::bridge
