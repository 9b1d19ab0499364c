// The invoke transport as the shell wires it, on the in-memory backend: requests into the IPC
// scheme and host messages into the main window's web view, with the product's empty access table.

#include <gtest/gtest.h>

#include "shell/application.h"
#include "shell/testing/fake_backend.h"

namespace kestrav {
namespace {

using testing::FakeBackend;
using testing::FakeWebView;

const std::string kRun = "window.__KESTRAV_INTERNALS__.runCallback(";

http::Headers with_access_control(http::Headers headers) {
  headers.append("Access-Control-Allow-Origin", "*");
  headers.append("Access-Control-Expose-Headers", "Kestrav-Response");
  return headers;
}

const http::Headers kError =
    with_access_control({{"Kestrav-Response", "error"}, {"Content-Type", "application/json"}});
const http::Headers kText = with_access_control({{"Content-Type", "text/plain"}});

// The scheme form of the engine: "ipc://localhost" or "http://ipc.localhost".
struct Form {
  bool http_scheme_form;
  std::string ipc_base;
  std::string local_origin;
  friend void PrintTo(const Form& form, std::ostream* out) { *out << form.ipc_base; }
};

class TransportIntegrationTest : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<FakeBackend>();
    backend = fake.get();
    backend->platform_traits.http_scheme_form = GetParam().http_scheme_form;
    AppBuilder builder;
    key = builder.invoke_key();
    Context context = build_context({});
    edit_context(context);
    application =
        std::make_unique<Application>(std::move(fake), std::move(builder), std::move(context));
    application->create_configured_windows();
    view = backend->web_view("main");
    ASSERT_NE(view, nullptr);
    view->url = "https://app.quorvel.tech/";
  }

  // A POST as the page's invoke script sends it; `changes` replace or (with "") drop headers.
  http::Request post(std::string_view command, http::Headers changes = {},
                     std::string origin = "https://app.quorvel.tech") {
    std::string encoded;
    for (char c : command) {
      encoded += c == ':' ? "%3A" : c == '|' ? "%7C" : std::string(1, c);
    }
    http::Headers headers{{"Content-Type", "application/json"},
                          {"Kestrav-Callback", "1"},
                          {"Kestrav-Error", "2"},
                          {"Kestrav-Invoke-Key", key},
                          {"Origin", std::move(origin)},
                          {"Referer", "https://app.quorvel.tech/"}};
    http::Headers kept;
    for (const auto& change : changes) {
      headers.set(change.name, change.value);
    }
    for (const auto& header : headers) {
      if (!header.value.empty()) {
        kept.append(header.name, header.value);
      }
    }
    return {.method = "POST",
            .uri = GetParam().ipc_base + "/" + encoded,
            .headers = std::move(kept),
            .body = "{}"};
  }

  std::string message(std::string_view command, std::string_view options = "null") {
    return R"({"cmd":")" + std::string(command) + R"(","callback":1,"error":2,"payload":{},)" +
           R"("options":)" + std::string(options) + R"(,"__KESTRAV_INVOKE_KEY__":")" + key +
           R"("})";
  }

  // The scripts one host message leads to, once the loop has carried them.
  std::vector<std::string> scripts_for(std::string text, std::size_t expected = 1,
                                       std::string sender = "https://app.quorvel.tech/") {
    std::size_t before = view->evaluated_scripts().size();
    view->post_host_message(std::move(text), std::move(sender));
    view->wait_for_scripts(before + expected);
    backend->event_loop.run_pending();
    auto all = view->evaluated_scripts();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  std::function<void(Context&)> edit_context = [](Context&) {};
  FakeBackend* backend = nullptr;
  FakeWebView* view = nullptr;
  std::string key;
  std::unique_ptr<Application> application;
};

TEST_P(TransportIntegrationTest, RequestFormAnswersExactly) {
  const std::string local = GetParam().local_origin;
  struct Case {
    http::Request request;
    std::uint16_t status;
    http::Headers headers;
    std::string body;
  };
  auto refused = [&](std::string key, std::string origin = "https://app.quorvel.tech") {
    return Case{post(key, {}, origin), 200, kError, "\"Command " + key + " not allowed by ACL\""};
  };
  const Case cases[] = {
      {{.method = "OPTIONS", .uri = GetParam().ipc_base + "/x", .headers = {}, .body = ""},
       200,
       with_access_control({{"Access-Control-Allow-Headers", "*"}}),
       ""},
      {{.method = "GET", .uri = GetParam().ipc_base + "/hello", .headers = {}, .body = ""},
       405,
       kText,
       "only POST and OPTIONS are allowed"},
      refused("plugin:window|set_title"),
      refused("plugin:event|listen"),
      refused("plugin:app|version"),
      refused("plugin:webview|get_all_webviews"),
      refused("plugin:window|start_dragging"),
      refused("plugin:window|internal_toggle_maximize"),
      refused("plugin:window|close"),
      refused("plugin:tray|new"),
      refused("plugin:nosuch|anything"),
      refused("plugin:window"),
      refused("plugin:__KESTRAV_CHANNEL__|fetch2"),
      refused("plugin:window|set_title", local),
      refused("plugin:event|listen", local),
      {post("hello"), 200, kError, "\"Command hello not found\""},
      {post("Plugin:window|close"), 200, kError, "\"Command Plugin:window|close not found\""},
      {post("plugin:__KESTRAV_CHANNEL__|fetch"), 200, kError, "\"missing channel id header\""},
      {post("plugin:__KESTRAV_CHANNEL__|fetch", {{"Kestrav-Channel-Id", "77"}}), 200, kError,
       "\"data not found\""},
      {post("hello", {{"Kestrav-Invoke-Key", ""}, {"Origin", ""}}), 500, kText,
       "missing Kestrav-Invoke-Key header"},
      {post("hello", {{"Origin", ""}, {"Kestrav-Callback", ""}}), 500, kText,
       "missing Origin header"},
      {post("hello", {{"Content-Type", "application/json; charset=utf-8"}}), 500, kText,
       "content type application/json; charset=utf-8 is not implemented"},
      {post("hello", {{"Kestrav-Callback", "4294967296"}}), 500, kText,
       "Kestrav callback header value must be a numeric string"},
      {post("hello", {{"Kestrav-Error", "+7"}}), 200, kError, "\"Command hello not found\""},
  };
  for (const auto& c : cases) {
    auto answer = view->send_request("ipc", c.request);
    ASSERT_TRUE(answer.has_value()) << c.request.uri;
    EXPECT_EQ(answer->status, c.status) << c.request.uri;
    EXPECT_EQ(answer->headers, c.headers) << c.request.uri;
    EXPECT_EQ(answer->body, c.body) << c.request.uri;
  }
}

TEST_P(TransportIntegrationTest, WrongInvokeKeyGetsNoAnswerOfTheBridge) {
  ::testing::internal::CaptureStderr();
  auto answer = view->send_request("ipc", post("hello", {{"Kestrav-Invoke-Key", "x" + key}}));
  auto scripts = scripts_for(R"({"cmd":"hello","callback":1,"error":2,"payload":{},)"
                             R"("__KESTRAV_INVOKE_KEY__":"nope"})",
                             0);
  std::string err = ::testing::internal::GetCapturedStderr();
  // The bridge drops it; the web view ends the engine's request with its plain 500.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "the request was not answered");
  EXPECT_TRUE(scripts.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_EQ(err.find(key), std::string::npos);
  EXPECT_EQ(err.find("nope"), std::string::npos);
}

TEST_P(TransportIntegrationTest, HostMessagesEvaluateExactScripts) {
  struct Case {
    std::string text;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {"{}", {"console.error(\"invalid IPC message: missing member `cmd`\")"}},
      {message("plugin:window|title"),
       {kRun + "2, \"Command plugin:window|title not allowed by ACL\")"}},
      {message("hello"), {kRun + "2, \"Command hello not found\")"}},
      {message("hello", R"({"customProtocolIpcBlocked":true})"),
       {kRun + "2, \"Command hello not found\")"}},
      {message("plugin:__KESTRAV_CHANNEL__|fetch", R"({"headers":{"Kestrav-Channel-Id":"+9"}})"),
       {kRun + "2, \"data not found\")"}},
      // The message names its error handler: the page's promise settles as well.
      {message("hello", R"({"headers":{"Bad Name":"v"}})"),
       {"console.error(\"invalid IPC message: `options.headers` holds an invalid header name "
        "`Bad Name` (value `v`)\")",
        kRun + "2, \"invalid IPC message: `options.headers` holds an invalid header name "
               "`Bad Name` (value `v`)\")"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scripts_for(c.text), c.scripts) << c.text;
  }
  EXPECT_TRUE(scripts_for(message("hello"), 0, "no address").empty());
}

TEST_P(TransportIntegrationTest, GrantedCommandsAnswerFromTheWorkers) {
  application.reset();
  edit_context = [](Context& context) {
    context.permissions.access_table.allowed_commands["plugin:window|title"] = {AccessEntry{
        .context = RemoteContext{"https://app.quorvel.tech/*"},
        .window_patterns = {"main"},
        .webview_patterns = {},
        .scope = std::nullopt,
    }};
  };
  SetUp();
  for (int i = 0; i < 20; ++i) {
    view->post_host_message(R"({"cmd":"plugin:window|title","callback":1,"error":)" +
                                std::to_string(i) + R"(,"payload":{},"__KESTRAV_INVOKE_KEY__":")" +
                                key + R"("})",
                            "https://app.quorvel.tech/");
  }
  ASSERT_TRUE(view->wait_for_scripts(20));
  auto scripts = view->evaluated_scripts();
  std::multiset<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    expected.insert(kRun + std::to_string(i) + ", \"Command title is not implemented\")");
  }
  EXPECT_EQ(std::multiset<std::string>(scripts.begin(), scripts.end()), expected);
  auto answer = view->send_request("ipc", post("plugin:window|title"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, "\"Command title is not implemented\"");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TransportIntegrationTest,
    ::testing::Values(Form{false, "ipc://localhost", "kestrav://localhost"},
                      Form{true, "http://ipc.localhost", "http://kestrav.localhost"}),
    [](const auto& info) { return info.param.http_scheme_form ? "HttpForm" : "SchemeForm"; });

}  // namespace
}  // namespace kestrav
