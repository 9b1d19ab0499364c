#include "bridge/request_form.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/ascii.h"
#include "bridge/input_limits.h"
#include "bridge/json_text.h"
#include "bridge/transport.h"
#include "recording_webview.h"

namespace kestrav::bridge {
namespace {

using namespace std::string_literals;

constexpr char kKey[] = "key";

// The request as an application command receives it, body built as the command would see it, or
// the text of the plain 500 the request got instead. One transport for every case: results must
// not depend on what it saw before.
Result<InvokeRequest> read_request_form(http::Request request) {
  static std::optional<InvokeRequest> received;
  static Transport transport(TransportConfig{
      .invoke_key = kKey,
      .access_table = {},
      .origin_rules = {},
      .find_webview = [webview = std::make_shared<testing::RecordingWebView>()](
                          std::string_view) -> std::shared_ptr<WebViewRef> { return webview; },
      .app_commands =
          [](Invocation call) {
            json_body(call.request.body);
            received = std::move(call.request);
            call.responder.respond(InvokeResult::json("null"));
          },
      .parse_in_background = nullptr,
      .post_to_main = nullptr,
      .background_room = nullptr,
  });
  received.reset();
  std::optional<http::Response> answer;
  transport.handle_ipc_request(std::move(request), "main",
                               [&](http::Response response) { answer = std::move(response); });
  if (received) {
    return std::move(*received);
  }
  if (!answer || answer->status != 500) {
    return Failure{"neither received nor refused"};
  }
  return Failure{answer->body};
}

// A complete request; each case removes or replaces headers from it.
http::Request valid_request() {
  return http::Request{
      .method = "POST",
      .uri = "ipc://localhost/app%3Awindow%7Ctitle",
      .headers = {{"Content-Type", "application/json"},
                  {"Kestrav-Callback", "11"},
                  {"Kestrav-Error", "12"},
                  {"Kestrav-Invoke-Key", kKey},
                  {"Origin", "https://app.example"}},
      .body = "{\"a\":1}",
  };
}

struct HeaderChange {
  std::string name;
  std::optional<std::string> value;  // nullopt removes the header
};

http::Request with_changes(const std::vector<HeaderChange>& changes, std::string body = "{}") {
  http::Request request = valid_request();
  request.body = std::move(body);
  http::Headers headers;
  for (const auto& header : request.headers) {
    bool removed = false;
    for (const auto& change : changes) {
      removed |= !change.value && ascii::equals_ignoring_case(change.name, header.name);
    }
    if (!removed) {
      headers.append(header.name, header.value);
    }
  }
  for (const auto& change : changes) {
    if (change.value) {
      headers.set(change.name, *change.value);
    }
  }
  request.headers = std::move(headers);
  return request;
}

TEST(RequestForm, FailuresInReadingOrder) {
  struct Case {
    std::vector<HeaderChange> changes;
    std::string body;
    std::string failure;
  };
  const std::string not_ascii = "caf\xc3\xa9";
  const Case cases[] = {
      {{{"Kestrav-Invoke-Key", {}}, {"Origin", {}}}, "{}", "missing Kestrav-Invoke-Key header"},
      {{{"Origin", {}}, {"Kestrav-Callback", {}}}, "{}", "missing Origin header"},
      {{{"Content-Type", "nonsense"}, {"Kestrav-Invoke-Key", {}}}, "{}", "unknown content type"},
      {{{"Content-Type", "/json"}}, "{}", "unknown content type"},
      {{{"Kestrav-Invoke-Key", not_ascii}},
       "{}",
       "Kestrav invoke key header value must be a string"},
      {{{"Origin", "https://app.example\x01"}}, "{}", "Origin header value must be a string"},
      {{{"Origin", "not a url"}}, "{}", "Origin header is not a valid URL"},
      {{{"Kestrav-Callback", {}}}, "{}", "missing Kestrav-Callback header"},
      {{{"Kestrav-Callback", not_ascii}}, "{}", "Kestrav callback header value must be a string"},
      {{{"Kestrav-Callback", "4294967296"}},
       "{}",
       "Kestrav callback header value must be a numeric string"},
      {{{"Kestrav-Callback", "-1"}},
       "{}",
       "Kestrav callback header value must be a numeric string"},
      {{{"Kestrav-Callback", " 1"}},
       "{}",
       "Kestrav callback header value must be a numeric string"},
      {{{"Kestrav-Callback", "+"}}, "{}", "Kestrav callback header value must be a numeric string"},
      {{{"Kestrav-Error", {}}}, "{}", "missing Kestrav-Error header"},
      {{{"Kestrav-Error", "\x7f"}}, "{}", "Kestrav error header value must be a string"},
      {{{"Kestrav-Error", "1.5"}}, "{}", "Kestrav error header value must be a numeric string"},
      {{{"Content-Type", "application/json; charset=utf-8"}},
       "{}",
       "content type application/json; charset=utf-8 is not implemented"},
      {{{"Content-Type", "text/plain"}}, "{}", "content type text/plain is not implemented"},
      {{{"Content-Type", "application/json"}},
       "{\"a\":",
       "parse error at line 1, column 6: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
  };
  for (const auto& c : cases) {
    auto read = read_request_form(with_changes(c.changes, c.body));
    ASSERT_FALSE(read.ok()) << c.failure;
    EXPECT_EQ(read.error(), c.failure);
  }
}

TEST(RequestForm, ReadsEveryField) {
  auto read = read_request_form(valid_request());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->command_key, "app:window|title");
  EXPECT_EQ(read->callback_id, 11u);
  EXPECT_EQ(read->error_id, 12u);
  EXPECT_EQ(read->invoke_key, "key");
  EXPECT_EQ(read->page_url.href(), "https://app.example/");
  EXPECT_EQ(std::get<nlohmann::json>(read->body), nlohmann::json({{"a", 1}}));
  EXPECT_EQ(read->headers.size(), 5u);
}

TEST(RequestForm, BodyFollowsContentType) {
  struct Case {
    std::vector<HeaderChange> changes;
    std::string body;
    InvokeBody expected;
  };
  const Case cases[] = {
      {{}, "", nlohmann::json::object()},
      {{{"Content-Type", " Application/JSON "}}, "[1]", nlohmann::json::array({1})},
      {{{"Content-Type", "application/json;"}}, "2", nlohmann::json(2)},
      {{{"Content-Type", {}}}, "{\"a\":1}", Bytes{"{\"a\":1}"}},
      {{{"Content-Type", "application/octet-stream"}}, "\x00\xff"s, Bytes{"\x00\xff"s}},
      // Not text: treated as absent.
      {{{"Content-Type", "application/json\xc3\xa9"}}, "", Bytes{""}},
  };
  for (const auto& c : cases) {
    auto read = read_request_form(with_changes(c.changes, c.body));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->body, c.expected) << c.body;
  }
}

TEST(RequestForm, BodiesAreBoundedAndScannedBeforeParsing) {
  const std::string bytes_too_large = "request body is larger than 67108864 bytes";
  const std::string json_too_large = "request body is larger than 16777216 bytes";
  const std::string too_deep = "nesting deeper than 128 levels at line 1, column 129";
  struct Case {
    std::string content_type;
    std::string body;
    std::string failure;
  };
  const Case cases[] = {
      {"application/octet-stream", std::string(kMaxBytesBody + 1, 'x'), bytes_too_large},
      {"application/json", "[" + std::string(kMaxJsonText, ' ') + "]", json_too_large},
      // Unterminated: a parser would stop at the end; the scan stops at the 129th bracket.
      {"application/json", std::string(200, '['), too_deep},
  };
  for (const auto& c : cases) {
    auto read = read_request_form(with_changes({{"Content-Type", c.content_type}}, c.body));
    EXPECT_EQ(read.error(), c.failure) << c.body.substr(0, 20);
  }
  auto largest = read_request_form(with_changes({{"Content-Type", "application/octet-stream"}},
                                                std::string(kMaxBytesBody, 'x')));
  ASSERT_TRUE(largest.ok()) << largest.error();
  EXPECT_EQ(std::get<Bytes>(largest->body).data.size(), kMaxBytesBody);
}

// A JSON body is read through whole, with the tree parser's failures, and left unbuilt.
TEST(RequestForm, JsonBodyIsCheckedButNotBuilt) {
  std::string large = "[";
  for (int i = 0; i < 1 << 20; ++i) {
    large += "[],";
  }
  large += "[]]";
  auto read = parse_request_body(large, BodyKind::json);
  ASSERT_TRUE(read.ok()) << read.error();
  const auto* left = std::get_if<JsonText>(&*read);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->view(), large);

  for (std::string body : {large + "]", large.substr(0, large.size() - 1) + "\xff]", "[1e400]"s,
                           "2 3"s, "{\"a\":}"s}) {
    EXPECT_EQ(parse_request_body(body, BodyKind::json).error(), parse_json_text(body).error())
        << body.substr(body.size() - 10);
  }
}

TEST(RequestForm, ReaderIsReadNoFurtherThanOnePiecePastTheBound) {
  // An endless body, 1 MiB at a time.
  http::Request request = with_changes({});
  std::size_t reads = 0;
  request.read_body = [&]() -> Result<std::string> {
    ++reads;
    return std::string(std::size_t{1} << 20, ' ');
  };
  auto read = read_request_form(std::move(request));
  // JSON, the valid request's content type.
  EXPECT_EQ(reads, kMaxJsonText / (std::size_t{1} << 20) + 1);
  EXPECT_EQ(read.error(), "request body is larger than 16777216 bytes");

  // A stream that fails midway is no shorter body.
  request = with_changes({});
  reads = 0;
  request.read_body = [&]() -> Result<std::string> {
    if (reads++ == 0) {
      return std::string("[");
    }
    return Failure{"cannot read the request body: the stream failed"};
  };
  EXPECT_EQ(read_request_form(std::move(request)).error(),
            "cannot read the request body: the stream failed");
}

TEST(RequestForm, IdsAcceptAPlusSignAndTheFullRange) {
  auto read = read_request_form(
      with_changes({{"Kestrav-Callback", "+7"}, {"Kestrav-Error", "4294967295"}}));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->callback_id, 7u);
  EXPECT_EQ(read->error_id, 4294967295u);
}

TEST(RequestForm, CommandKeyIsTheDecodedPath) {
  struct Case {
    std::string uri;
    std::string key;
  };
  const Case cases[] = {
      {"ipc://localhost/plugin%3Awindow%7Ctitle", "plugin:window|title"},
      {"ipc://localhost/hello?x=1#y", "hello"},
      {"ipc://localhost", ""},
      {"ipc://localhost/", ""},
      {"ipc://localhost?q", ""},
      {"ipc://localhost/a%2Fb/c", "a/b/c"},
      {"ipc://localhost/%FFx", "\xEF\xBF\xBDx"},
      {"/plugin:app|version", "plugin:app|version"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_key_from_uri(c.uri), c.key) << c.uri;
  }
}

TEST(RequestForm, Answers) {
  auto ok = invoke_result_answer(InvokeResult::json("{\"a\":1}"));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.headers,
            (http::Headers{{"Kestrav-Response", "ok"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(ok.body, "{\"a\":1}");

  auto bytes = invoke_result_answer(InvokeResult::bytes("\x01\x02"));
  EXPECT_EQ(bytes.headers, (http::Headers{{"Kestrav-Response", "ok"},
                                          {"Content-Type", "application/octet-stream"}}));
  EXPECT_EQ(bytes.body, "\x01\x02");

  auto error = invoke_result_answer(InvokeResult::error("Command hello not found"));
  EXPECT_EQ(error.status, 200);
  EXPECT_EQ(error.headers,
            (http::Headers{{"Kestrav-Response", "error"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(error.body, "\"Command hello not found\"");
}

}  // namespace
}  // namespace kestrav::bridge
