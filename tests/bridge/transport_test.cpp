#include "bridge/transport.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/core_families.h"
#include "bridge/eval_scripts.h"
#include "bridge/input_limits.h"
#include "bridge/response_channel.h"
#include "context/core_permissions.h"
#include "recording_webview.h"
#include "tests/base/main_loop.h"

namespace kestrav::bridge {
namespace {

using testing::RecordingWebView;

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kHosted = "https://app.quorvel.tech";
const http::Headers kAccessControl{{"Access-Control-Allow-Origin", "*"},
                                   {"Access-Control-Expose-Headers", "Kestrav-Response"}};

std::string uri_of(std::string_view key) {
  std::string out = "ipc://localhost/";
  for (char c : key) {
    if (c == ':' || c == '|') {
      out += c == ':' ? "%3A" : "%7C";
    } else {
      out += c;
    }
  }
  return out;
}

http::Request post(std::string_view key, http::Headers extra = {}, std::string body = "{}",
                   std::string_view origin = kHosted) {
  http::Request request{.method = "POST", .uri = uri_of(key), .headers = {}, .body = body};
  request.headers.append("Content-Type", "application/json");
  request.headers.append("Kestrav-Callback", "1");
  request.headers.append("Kestrav-Error", "2");
  request.headers.append("Kestrav-Invoke-Key", std::string(kKey));
  request.headers.append("Origin", std::string(origin));
  for (const auto& header : extra) {
    request.headers.set(header.name, header.value);
  }
  return request;
}

std::string message(std::string_view key, std::string_view payload = "{}",
                    std::string_view options = "null", std::string_view invoke_key = kKey) {
  return R"({"cmd":")" + std::string(key) + R"(","callback":1,"error":2,"payload":)" +
         std::string(payload) + R"(,"options":)" + std::string(options) +
         R"(,"__KESTRAV_INVOKE_KEY__":")" + std::string(invoke_key) + R"("})";
}

http::Headers with_access_control(http::Headers headers) {
  for (const auto& header : kAccessControl) {
    headers.append(header.name, header.value);
  }
  return headers;
}

// Answers of the application's own commands, by command key.
struct AppCommands {
  std::map<std::string, std::function<InvokeResult()>> results;
  void operator()(Invocation call) const {
    if (auto found = results.find(call.command); found != results.end()) {
      call.responder.respond(found->second());
    } else {
      call.responder.respond(InvokeResult::error("unknown " + call.command));
    }
  }
};

class TransportTest : public ::testing::Test {
 protected:
  void make_transport(AccessTable table = {}, CommandHandler app_commands = {}) {
    transport.emplace(TransportConfig{
        .invoke_key = std::string(kKey),
        .access_table = std::move(table),
        .origin_rules = {},
        .find_webview = [this](std::string_view label) -> std::shared_ptr<WebViewRef> {
          return label == "main" ? webview : nullptr;
        },
        .app_commands = std::move(app_commands),
        .parse_in_background = background,
        .post_to_main = post_to_main,
        .background_room = background_room,
    });
    transport->register_family(CommandFamily{
        .name = "window",
        .commands = {"title"},
        .handler =
            [](Invocation call) { call.responder.respond(InvokeResult::error("unreached")); },
    });
  }

  void SetUp() override { make_transport(); }

  // The answer to one request-form request; nullopt when none was sent.
  std::optional<http::Response> send(http::Request request, std::string_view label = "main") {
    std::optional<http::Response> answer;
    int calls = 0;
    transport->handle_ipc_request(std::move(request), label, [&](http::Response response) {
      ++calls;
      answer = std::move(response);
    });
    EXPECT_LE(calls, 1);
    return answer;
  }

  std::vector<std::string> post_message(std::string_view text,
                                        std::string_view sender = "https://app.quorvel.tech/",
                                        std::string_view label = "main", bool cut = false) {
    std::size_t before = webview->scripts().size();
    transport->handle_host_message(HostMessage{share_text(std::string(text)), cut}, label, sender);
    auto scripts = webview->scripts();
    return {scripts.begin() + static_cast<std::ptrdiff_t>(before), scripts.end()};
  }

  std::shared_ptr<RecordingWebView> webview = std::make_shared<RecordingWebView>();
  BackgroundWork background;
  PostToMain post_to_main;
  std::function<bool(std::string_view, std::size_t)> background_room;
  std::optional<Transport> transport;
};

TEST_F(TransportTest, RequestFormAnswers) {
  struct Case {
    http::Request request;
    std::uint16_t status;
    http::Headers headers;
    std::string body;
  };
  auto text_plain = with_access_control({{"Content-Type", "text/plain"}});
  auto error =
      with_access_control({{"Kestrav-Response", "error"}, {"Content-Type", "application/json"}});
  const Case cases[] = {
      {{.method = "OPTIONS", .uri = "ipc://localhost/anything", .headers = {}, .body = ""},
       200,
       with_access_control({{"Access-Control-Allow-Headers", "*"}}),
       ""},
      {{.method = "GET", .uri = "ipc://localhost/hello", .headers = {}, .body = ""},
       405,
       text_plain,
       "only POST and OPTIONS are allowed"},
      {post("hello", {{"Kestrav-Callback", "4294967296"}}), 500, text_plain,
       "Kestrav callback header value must be a numeric string"},
      {post("plugin:window|close"), 200, error,
       "\"Command plugin:window|close not allowed by ACL\""},
      {post("plugin:window|title", {}, "{}", "http://kestrav.localhost"), 200, error,
       "\"Command plugin:window|title not allowed by ACL\""},
      {post("plugin:nosuchfamily|x"), 200, error,
       "\"Command plugin:nosuchfamily|x not allowed by ACL\""},
      {post("plugin:window"), 200, error, "\"Command plugin:window not allowed by ACL\""},
      {post("hello"), 200, error, "\"Command hello not found\""},
      {post("Plugin:window|close"), 200, error, "\"Command Plugin:window|close not found\""},
      {post("plugin:__KESTRAV_CHANNEL__|fetch"), 200, error, "\"missing channel id header\""},
      {post("plugin:__KESTRAV_CHANNEL__|fetch", {{"Kestrav-Channel-Id", "4294967295"}}), 200, error,
       "\"data not found\""},
      {post("plugin:__KESTRAV_CHANNEL__|fetch", {{"Kestrav-Channel-Id", "x"}}), 200, error,
       "\"missing channel id header\""},
  };
  for (const auto& c : cases) {
    auto answer = send(c.request);
    ASSERT_TRUE(answer) << c.request.uri;
    EXPECT_EQ(answer->status, c.status) << c.request.uri;
    EXPECT_EQ(answer->headers, c.headers) << c.request.uri;
    EXPECT_EQ(answer->body, c.body) << c.request.uri;
  }
}

TEST_F(TransportTest, UnknownWebViewLabel) {
  auto answer = send(post("hello"), "elsewhere");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "failed to acquire webview reference");
  EXPECT_TRUE(post_message("{}", "https://app.quorvel.tech/", "elsewhere").empty());
}

TEST_F(TransportTest, WrongInvokeKeyGetsNoAnswerAndOneLineWithoutKeys) {
  ::testing::internal::CaptureStderr();
  auto answer = send(post("hello", {{"Kestrav-Invoke-Key", "wrong-key-value"}}));
  auto scripts = post_message(message("hello", "{}", "null", "other-wrong-key"));
  // The key is compared before the headers are read.
  auto with_bad_header =
      post_message(message("hello", "{}", R"({"headers":{"A B":"v"}})", "other-wrong-key"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(answer);
  EXPECT_TRUE(scripts.empty());
  EXPECT_TRUE(with_bad_header.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3);
  EXPECT_EQ(err.find(kKey), std::string::npos);
  EXPECT_EQ(err.find("wrong-key-value"), std::string::npos);
  EXPECT_EQ(err.find("other-wrong-key"), std::string::npos);
}

// A backend asks before it reads a long text out of its engine: one there is no room to parse is
// refused from its head alone.
TEST_F(TransportTest, TextsWithoutRoomNeedNotBeRead) {
  EXPECT_TRUE(transport->room_for_host_message("main", kMaxJsonText));  // no background
  background = [](std::string_view, std::size_t, std::function<void(std::stop_token)>,
                  std::function<void()>) { return false; };
  std::vector<std::pair<std::string, std::size_t>> asked;
  background_room = [&](std::string_view owner, std::size_t bytes) {
    asked.emplace_back(owner, bytes);
    return false;
  };
  make_transport();
  EXPECT_TRUE(transport->room_for_host_message("main", kParseInBackgroundFrom - 1));
  EXPECT_FALSE(transport->room_for_host_message("main", kParseInBackgroundFrom));
  EXPECT_FALSE(transport->room_for_host_message("main", kMaxJsonText));
  // Over the bound it is refused as too large, from the head the backend cuts anyway.
  EXPECT_TRUE(transport->room_for_host_message("main", kMaxJsonText + 1));
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::size_t>>{
                       {"main", kParseInBackgroundFrom}, {"main", kMaxJsonText}}));

  const std::string refusal = too_many_waiting_texts_text();
  transport->handle_host_message(
      HostMessage{.text = share_text(message("hello").substr(0, 60)), .cut = false, .unread = true},
      "main", kHosted);
  EXPECT_EQ(webview->scripts(),
            (std::vector<std::string>{
                "console.error(\"" + refusal + "\")",
                "window.__KESTRAV_INTERNALS__.runCallback(2, \"" + refusal + "\")"}));
}

TEST_F(TransportTest, MismatchLinesStopAfterAFewWithACount) {
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) {
    send(post("hello", {{"Kestrav-Invoke-Key", "wrong"}}));
    post_message(message("hello", "{}", "null", "wrong"));
  }
  const std::string line = "IPC request dropped: its invoke key does not match this run's key";
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    expected += line + "\n";
  }
  expected += line + " (6 such requests so far; later ones are not reported)\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
}

TEST_F(TransportTest, NavigationIsAllowedUnlessAFamilyRefusesIt) {
  make_transport(AccessTable{});
  for (CommandFamily& family : core_families(core_manifests())) {
    transport->register_family(std::move(family));
  }
  EXPECT_TRUE(transport->navigation_allowed("https://elsewhere.test/"));
  std::vector<std::string> asked;
  transport->register_family({.name = "guard",
                              .commands = {},
                              .handler = nullptr,
                              .on_navigation = [&](std::string_view url) {
                                asked.emplace_back(url);
                                return !url.starts_with("https://blocked.test/");
                              }});
  EXPECT_TRUE(transport->navigation_allowed("https://app.quorvel.tech/next"));
  EXPECT_FALSE(transport->navigation_allowed("https://blocked.test/x"));
  EXPECT_EQ(asked,
            (std::vector<std::string>{"https://app.quorvel.tech/next", "https://blocked.test/x"}));
}

TEST_F(TransportTest, BodyOfARequestWithTheWrongKeyIsNeverRead) {
  ::testing::internal::CaptureStderr();
  http::Request request = post("hello", {{"Kestrav-Invoke-Key", "wrong-key-value"}});
  bool read = false;
  request.read_body = [&]() -> Result<std::string> {
    read = true;
    return std::string(200, '[');
  };
  EXPECT_FALSE(send(std::move(request)));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(read);

  auto answer = send(post("hello", {}, "[" + std::string(kMaxJsonText, ' ') + "]"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "request body is larger than 16777216 bytes");
}

// A body that no command will read is counted, or checked piece by piece, not kept; its size,
// its stream and its JSON still decide the answer before the refusal does, in that order.
TEST_F(TransportTest, BodiesOfRefusedRequestsAreAnsweredAsBefore) {
  const http::Headers bytes{{"Content-Type", "application/octet-stream"}};
  const std::string refusal = "\"Command plugin:window|title not allowed by ACL\"";
  const std::string stream_failed = "cannot read the request body: the stream failed";
  const std::string mib(std::size_t{1} << 20, ' ');
  const std::string deep = std::string(200, '[') + "x";
  struct Case {
    http::Request request;
    std::vector<std::string> pieces;  // then the end, or the failure
    std::optional<std::string> failure;
    std::uint16_t status;
    std::string body;
  };
  const Case cases[] = {
      {post("plugin:window|title", bytes), {}, {}, 200, refusal},
      {post("plugin:window|title", bytes), std::vector<std::string>(64, mib), {}, 200, refusal},
      {post("plugin:window|title", bytes),
       std::vector<std::string>(65, mib),
       {},
       500,
       "request body is larger than 67108864 bytes"},
      {post("plugin:window|title", bytes), {"xyz"}, stream_failed, 500, stream_failed},
      {post("plugin:window|title"), {}, {}, 200, refusal},
      {post("plugin:window|title"), {"[1,", "2]"}, {}, 200, refusal},
      {post("plugin:window|title"),
       {"[", mib},
       {},
       500,
       parse_request_body("[" + mib, BodyKind::json).error()},
      {post("plugin:window|title"),
       {"[", "1", "}"},
       {},
       500,
       parse_request_body("[1}", BodyKind::json).error()},
      {post("plugin:window|title"),
       {deep},
       {},
       500,
       parse_request_body(deep, BodyKind::json).error()},
      {post("plugin:window|title"), {"["}, stream_failed, 500, stream_failed},
      {post("plugin:window|title"), {deep}, stream_failed, 500, stream_failed},
      {post("plugin:window|title"),
       {"[", std::string(kMaxJsonText, ' ')},
       {},
       500,
       "request body is larger than 16777216 bytes"},
      {post("plugin:window|title"),
       {"}", std::string(kMaxJsonText - 1, ' ')},
       {},
       500,
       parse_request_body("}", BodyKind::json).error()},
      {post("hello", bytes), {"xyz"}, {}, 200, "\"Command hello not found\""},
      {post("plugin:__KESTRAV_CHANNEL__|fetch", bytes),
       {"xyz"},
       {},
       200,
       "\"missing channel id header\""},
  };
  for (const auto& c : cases) {
    http::Request request = c.request;
    std::size_t at = 0;
    bool read_past_end = false;
    request.read_body = [&]() -> Result<std::string> {
      if (at < c.pieces.size()) {
        return c.pieces[at++];
      }
      read_past_end = at++ > c.pieces.size();
      if (c.failure) {
        return Failure{*c.failure};
      }
      return std::string();
    };
    auto answer = send(std::move(request));
    ASSERT_TRUE(answer) << c.body;
    EXPECT_FALSE(read_past_end) << c.body;
    EXPECT_EQ(answer->status, c.status) << c.body;
    EXPECT_EQ(answer->body, c.body);
  }
}

// A refused request's long JSON body is checked on the worker, which asks the main thread for
// each piece: the stream is read only there, one piece per ask, and the answers are a whole
// body's.
TEST_F(TransportTest, LongBodiesOfRefusedRequestsAreCheckedOnTheWorkerPieceByPiece) {
  kestrav::testing::MainLoop main;
  // The worker lets go of a check's reservation only after its answer: room for two.
  BoundedWorker worker("text parser",
                       {.per_owner = kMaxWaitingTextsPerWebView, .total = kMaxWaitingTexts},
                       [](std::exception_ptr) { ADD_FAILURE(); });
  background = bounded_hop(worker, main.poster());
  post_to_main = main.poster();
  make_transport();
  const std::string refusal = "\"Command plugin:window|title not allowed by ACL\"";
  const std::string stream_failed = "cannot read the request body: the stream failed";
  const std::string piece(16384, ' ');
  const std::size_t long_body = std::size_t{1} << 20;
  const std::string spaces(long_body, ' ');
  struct Case {
    std::string first, last;  // around spaces to a long body
    std::size_t spaces;
    std::optional<std::string> failure;
    std::string body;
  };
  const std::string deep = std::string(200, '[');
  const Case cases[] = {
      {"[", "]", long_body, {}, refusal},
      {"[", "}", long_body, {}, parse_request_body("[" + spaces + "}", BodyKind::json).error()},
      {deep, "", long_body, {}, parse_request_body(deep + spaces, BodyKind::json).error()},
      {"[", "]", kMaxJsonText, {}, "request body is larger than 16777216 bytes"},
      {"[", "}", long_body, stream_failed, stream_failed},
  };
  for (const auto& c : cases) {
    const std::string body = c.first + std::string(c.spaces, ' ') + c.last;
    std::size_t at = 0;
    std::vector<std::thread::id> read_on;
    http::Request request = post("plugin:window|title");
    request.read_body = [&]() -> Result<std::string> {
      read_on.push_back(std::this_thread::get_id());
      if (at == body.size() && c.failure) {
        return Failure{*c.failure};
      }
      std::string next = body.substr(at, piece.size());
      at += next.size();
      return next;
    };
    std::optional<http::Response> answer;
    transport->handle_ipc_request(std::move(request), "main",
                                  [&](http::Response response) { answer = std::move(response); });
    EXPECT_FALSE(answer) << c.body;
    EXPECT_LE(read_on.size(), kParseInBackgroundFrom / piece.size() + 1) << c.body;
    main.run_until([&] { return answer.has_value(); });
    ASSERT_TRUE(answer) << c.body;
    EXPECT_EQ(answer->status, c.body == refusal ? 200 : 500);
    EXPECT_EQ(answer->body, c.body);
    EXPECT_EQ(read_on, std::vector(read_on.size(), std::this_thread::get_id())) << c.body;
  }
}

// Shutting down with a check waiting for its next piece neither hangs nor answers, and the
// stream goes on the main thread.
TEST_F(TransportTest, ACheckInFlightEndsWithTheWorker) {
  kestrav::testing::MainLoop main;
  std::optional<BoundedWorker> worker(
      std::in_place, "text parser",
      BoundedWorker::Limits{.per_owner = kMaxJsonText, .total = kMaxJsonText},
      [](std::exception_ptr) { ADD_FAILURE(); });
  background = bounded_hop(*worker, main.poster());
  post_to_main = main.poster();
  make_transport();
  struct ReleasedOn {
    std::thread::id* where;
    ~ReleasedOn() { *where = std::this_thread::get_id(); }
  };
  std::thread::id released_on;
  http::Request request = post("plugin:window|title");
  request.read_body = [released = std::make_shared<ReleasedOn>(ReleasedOn{&released_on})] {
    return Result<std::string>(std::string(16384, '['));
  };
  bool answered = false;
  transport->handle_ipc_request(std::move(request), "main",
                                [&](http::Response) { answered = true; });
  main.wait_for_task();
  worker.reset();
  main.run_until([] { return true; });
  EXPECT_FALSE(answered);
  EXPECT_EQ(released_on, std::this_thread::get_id());
}

TEST_F(TransportTest, RefusedMessagesSettleThePagesPromise) {
  const std::string run = "window.__KESTRAV_INTERNALS__.runCallback(";
  const std::string too_large = "IPC message is larger than 16777216 bytes";
  std::string padded = message("hello");
  padded.append(kMaxJsonText + 1 - padded.size(), ' ');
  const std::string deep = message("hello", std::string(200, '[') + std::string(200, ']'));
  const std::string deep_failure = "nesting deeper than 128 levels at line 1, column 176";
  EXPECT_EQ(post_message(padded), (std::vector<std::string>{"console.error(\"" + too_large + "\")",
                                                            run + "2, \"" + too_large + "\")"}));
  // The head of a message the backend did not copy whole.
  EXPECT_EQ(post_message(message("hello").substr(0, 40), kHosted, "main", /*cut=*/true),
            (std::vector<std::string>{"console.error(\"" + too_large + "\")",
                                      run + "2, \"" + too_large + "\")"}));
  EXPECT_EQ(post_message(deep), (std::vector<std::string>{"console.error(\"" + deep_failure + "\")",
                                                          run + "2, \"" + deep_failure + "\")"}));
  // Only a top-level unsigned 32-bit `error` names the handler.
  const std::string no_handler[] = {
      R"({"payload":{"error":3},"cmd":1})",
      R"({"error":-1,"cmd":1})",
      R"({"error":4294967296,"cmd":1})",
      R"({"error":"2","cmd":1})",
  };
  for (const auto& text : no_handler) {
    EXPECT_EQ(post_message(text).size(), 1u) << text;
  }
}

TEST_F(TransportTest, ATextOverTheBoundTakesNoTripThroughTheBackground) {
  std::vector<std::size_t> asked;
  background = [&](std::string_view, std::size_t bytes, std::function<void(std::stop_token)> work,
                   std::function<void()> finish) {
    asked.push_back(bytes);
    work({});
    finish();
    return true;
  };
  make_transport();
  const std::string too_large =
      "console.error(\"IPC message is larger than " + std::to_string(kMaxJsonText) + " bytes\")";
  // Within the bound in UTF-16 code units, over it in UTF-8 bytes.
  std::string euros = "\"";
  for (std::size_t i = 0; i <= kMaxJsonText / 3; ++i) {
    euros += "\xE2\x82\xAC";
  }
  const std::string wide = message("hello", euros + "\"");
  const std::string fits = message("hello", "[" + std::string(kParseInBackgroundFrom, ' ') + "]");
  EXPECT_EQ(post_message(wide).front(), too_large);
  EXPECT_EQ(post_message(fits),
            std::vector<std::string>{
                "window.__KESTRAV_INTERNALS__.runCallback(2, \"Command hello not found\")"});
  EXPECT_EQ(asked, std::vector<std::size_t>{fits.size()});
}

TEST_F(TransportTest, GrantedCommandsReachTheirFamily) {
  AccessTable table;
  AccessEntry everywhere{LocalContext{}, {"*"}, {}, std::nullopt};
  AccessEntry hosted{RemoteContext{"https://app.quorvel.tech/*"}, {"main"}, {}, std::nullopt};
  for (std::string key : {"plugin:window|title", "plugin:window|nosuch", "plugin:nosuch|x"}) {
    table.allowed_commands[key] = {everywhere, hosted};
  }
  std::vector<AccessEntry> seen;
  table.allowed_commands["plugin:grants|seen"] = {hosted};
  make_transport(std::move(table));
  transport->register_family(
      {.name = "grants", .commands = {"seen"}, .handler = [&](Invocation call) {
         seen = call.access;
         call.responder.respond(InvokeResult::json("true"));
       }});

  EXPECT_EQ(send(post("plugin:window|title"))->body, "\"unreached\"");
  EXPECT_EQ(send(post("plugin:window|nosuch"))->body, "\"Command nosuch not found\"");
  EXPECT_EQ(send(post("plugin:nosuch|x|y"))->body,
            "\"Command plugin:nosuch|x|y not allowed by ACL\"");
  EXPECT_EQ(send(post("plugin:nosuch|x"))->body, "\"Command x not found\"");
  EXPECT_EQ(send(post("plugin:grants|seen"))->body, "true");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<RemoteContext>(seen[0].context).url_pattern, "https://app.quorvel.tech/*");
  EXPECT_EQ(send(post("plugin:grants|seen", {}, "{}", "http://kestrav.localhost"))->body,
            "\"Command plugin:grants|seen not allowed by ACL\"");
}

TEST_F(TransportTest, GrantedCoreCommandsAreKnownButNotCarriedOut) {
  AccessTable table;
  for (std::string key : {"plugin:window|title", "plugin:event|listen", "plugin:tray|new"}) {
    table.allowed_commands[key] = {AccessEntry{LocalContext{}, {"main"}, {}, std::nullopt}};
  }
  make_transport(std::move(table));
  for (auto& family : core_families(core_manifests())) {
    transport->register_family(std::move(family));
  }
  auto local = [](std::string_view key) { return post(key, {}, "{}", "http://kestrav.localhost"); };
  EXPECT_EQ(send(local("plugin:window|title"))->body, "\"Command title is not implemented\"");
  EXPECT_EQ(send(local("plugin:event|listen"))->body, "\"Command listen is not implemented\"");
  EXPECT_EQ(send(local("plugin:tray|new"))->body, "\"Command new not found\"");
  EXPECT_EQ(send(post("plugin:window|title"))->body,
            "\"Command plugin:window|title not allowed by ACL\"");
}

TEST_F(TransportTest, ApplicationCommandsGetTheirResults) {
  make_transport({}, AppCommands{{
                         {"json", [] { return InvokeResult::json("{\"a\":1}"); }},
                         {"bytes", [] { return InvokeResult::bytes(std::string("\0\xff", 2)); }},
                     }});
  auto json = send(post("json"));
  EXPECT_EQ(json->headers, with_access_control(
                               {{"Kestrav-Response", "ok"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(json->body, "{\"a\":1}");
  auto bytes = send(post("bytes"));
  EXPECT_EQ(bytes->headers, with_access_control({{"Kestrav-Response", "ok"},
                                                 {"Content-Type", "application/octet-stream"}}));
  EXPECT_EQ(bytes->body, std::string("\0\xff", 2));
}

TEST_F(TransportTest, MessageFormScripts) {
  const std::string run = "window.__KESTRAV_INTERNALS__.runCallback(";
  const std::string bad_header =
      "invalid IPC message: `options.headers` holds an invalid header name `A B` (value `v`)";
  make_transport({}, AppCommands{{
                         {"number", [] { return InvokeResult::json("5"); }},
                         {"object", [] { return InvokeResult::json("{\"a\":1}"); }},
                         {"bytes", [] { return InvokeResult::bytes("\x01\x02"); }},
                         {"bad-error", [] { return InvokeResult::error("\xff"); }},
                     }});
  struct Case {
    std::string text;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {"{}", {"console.error(\"invalid IPC message: missing member `cmd`\")"}},
      {"nope",
       {"console.error(\"parse error at line 1, column 2: syntax error while parsing value - "
        "invalid literal; last read: 'no'\")"}},
      {message("plugin:window|title"),
       {run + "2, \"Command plugin:window|title not allowed by ACL\")"}},
      {message("hello"), {run + "2, \"unknown hello\")"}},
      {message("number"), {run + "1, 5)"}},
      {message("object"), {run + "1, {\"a\":1})"}},
      {message("object", "{}", R"({"customProtocolIpcBlocked":true})"), {run + "1, {\"a\":1})"}},
      {message("bytes"), {run + "1, new Uint8Array([1,2]).buffer)"}},
      {message("bytes", "{}", R"({"customProtocolIpcBlocked":true})"), {run + "1, [1,2])"}},
      {message("bad-error"),
       {run + "2, \"[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF\")"}},
      {message("plugin:__KESTRAV_CHANNEL__|fetch", "{}",
               R"({"headers":{"Kestrav-Channel-Id":"4294967295"}})"),
       {run + "2, \"data not found\")"}},
      // Headers are read once the request is allowed: a refused one never reads them.
      {message("hello", "{}", R"({"headers":{"A B":"v"}})"),
       {"console.error(\"" + bad_header + "\")", run + "2, \"" + bad_header + "\")"}},
      {message("plugin:window|title", "{}", R"({"headers":{"A B":"v"}})"),
       {run + "2, \"Command plugin:window|title not allowed by ACL\")"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(post_message(c.text), c.scripts) << c.text;
  }
  EXPECT_TRUE(post_message(message("number"), "not a url").empty());
}

TEST_F(TransportTest, LargeMessageFormResultsTravelThroughTheChannel) {
  std::string big = "{\"k\":\"" + std::string(20000, 'x') + "\"}";
  std::string big_bytes(5000, '\x05');
  make_transport({}, AppCommands{{
                         {"big", [&] { return InvokeResult::json(big); }},
                         {"big-bytes", [&] { return InvokeResult::bytes(big_bytes); }},
                     }});

  auto scripts = post_message(message("big"));
  ASSERT_EQ(scripts.size(), 1u);
  std::smatch id;
  ASSERT_TRUE(std::regex_search(scripts[0], id, std::regex("'Kestrav-Channel-Id': '(\\d+)'")));
  EXPECT_EQ(scripts[0], fetch_script(1, static_cast<std::uint32_t>(std::stoul(id[1]))));
  auto fetch = post("plugin:__KESTRAV_CHANNEL__|fetch", {{"Kestrav-Channel-Id", id[1]}}, "",
                    "http://kestrav.localhost");
  auto answer = send(fetch);
  EXPECT_EQ(answer->headers, with_access_control({{"Kestrav-Response", "ok"},
                                                  {"Content-Type", "application/json"}}));
  EXPECT_EQ(answer->body, big);
  EXPECT_EQ(send(fetch)->body, "\"data not found\"");

  scripts = post_message(message("big-bytes"));
  ASSERT_TRUE(std::regex_search(scripts[0], id, std::regex("'Kestrav-Channel-Id': '\\+?(\\d+)'")));
  answer =
      send(post("plugin:__KESTRAV_CHANNEL__|fetch", {{"Kestrav-Channel-Id", "+" + id[1].str()}}));
  EXPECT_EQ(answer->body, big_bytes);
  EXPECT_EQ(answer->headers, with_access_control({{"Kestrav-Response", "ok"},
                                                  {"Content-Type", "application/octet-stream"}}));

  // The parked result is the one the command gave, moved rather than copied.
  std::string moved(1 << 20, '\x06');
  const char* storage = moved.data();
  ResponseChannel(ResponseChannel::Kind::plain, 1, webview, transport->data_queue())
      .send_bytes(std::move(moved));
  scripts = webview->scripts();
  ASSERT_TRUE(std::regex_search(scripts.back(), id, std::regex("'Kestrav-Channel-Id': '(\\d+)'")));
  answer = send(post("plugin:__KESTRAV_CHANNEL__|fetch", {{"Kestrav-Channel-Id", id[1]}}));
  EXPECT_EQ(answer->body.size(), std::size_t{1} << 20);
  EXPECT_EQ(answer->body.data(), storage);

  // Without the channel the result is evaluated directly, large objects in the literal form.
  EXPECT_EQ(post_message(message("big", "{}", R"({"customProtocolIpcBlocked":true})")),
            std::vector<std::string>{callback_call(1, "JSON.parse('" + big + "')")});
}

TEST_F(TransportTest, LargeTextsAreParsedInTheBackgroundAndHandledAfterwards) {
  std::vector<std::pair<std::function<void(std::stop_token)>, std::function<void()>>> handed_over;
  bool refuse = false;
  transport.emplace(TransportConfig{
      .invoke_key = std::string(kKey),
      .access_table = {},
      .origin_rules = {},
      .find_webview = [this](std::string_view) -> std::shared_ptr<WebViewRef> { return webview; },
      .app_commands = AppCommands{{{"number", [] { return InvokeResult::json("5"); }}}},
      .parse_in_background =
          [&](std::string_view label, std::size_t bytes, std::function<void(std::stop_token)> work,
              std::function<void()> finish) {
            EXPECT_EQ(label, "main");
            EXPECT_GE(bytes, kParseInBackgroundFrom);
            if (refuse) {
              return false;
            }
            handed_over.emplace_back(std::move(work), std::move(finish));
            return true;
          },
      .post_to_main = {},
      .background_room = {},
  });
  auto run_handed_over = [&] {
    for (auto& [work, finish] : std::exchange(handed_over, {})) {
      work({});
      finish();
    }
  };
  const std::string run = "window.__KESTRAV_INTERNALS__.runCallback(";
  const std::string long_text = "\"" + std::string(kParseInBackgroundFrom, 'x') + "\"";
  const std::string deep =
      std::string(kParseInBackgroundFrom / 2, '[') + std::string(kParseInBackgroundFrom / 2, ']');

  EXPECT_EQ(post_message(message("number")), std::vector<std::string>{run + "1, 5)"});
  EXPECT_TRUE(handed_over.empty());
  EXPECT_TRUE(post_message(message("number", long_text)).empty());
  EXPECT_TRUE(post_message(message("number", deep)).empty());
  ASSERT_EQ(handed_over.size(), 2u);
  run_handed_over();
  EXPECT_EQ(webview->scripts(),
            (std::vector<std::string>{
                run + "1, 5)", run + "1, 5)",
                "console.error(\"nesting deeper than 128 levels at line 1, column 177\")",
                run + "2, \"nesting deeper than 128 levels at line 1, column 177\")"}));

  // Raw bytes are never parsed; a long JSON body is, and its answer waits for it.
  EXPECT_EQ(send(post("number", {{"Content-Type", "application/octet-stream"}}, long_text))->body,
            "5");
  EXPECT_TRUE(handed_over.empty());
  std::optional<http::Response> answer;
  transport->handle_ipc_request(post("number", {}, deep), "main",
                                [&](http::Response response) { answer = std::move(response); });
  EXPECT_FALSE(answer);
  run_handed_over();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "nesting deeper than 128 levels at line 1, column 129");

  // Too many texts waiting: a new one is refused at once, in both forms.
  refuse = true;
  const std::string refused = too_many_waiting_texts_text();
  EXPECT_EQ(post_message(message("number", long_text)),
            (std::vector<std::string>{"console.error(\"" + refused + "\")",
                                      run + "2, \"" + refused + "\")"}));
  answer = send(post("number", {}, long_text));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, refused);
  EXPECT_TRUE(handed_over.empty());
}

}  // namespace
}  // namespace kestrav::bridge
