// The shell's run path on the in-memory backend.

#include "shell/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/compiled_assets.h"
#include "bridge/events/event_family_script.h"
#include "bridge/events/snippets.h"
#include "bridge/input_limits.h"
#include "bridge/scripts/init_scripts.h"
#include "shell/testing/fake_backend.h"

namespace kestrav {
namespace {

using ::testing::ElementsAre;
using testing::FakeBackend;
using ::testing::HasSubstr;

class ApplicationTest : public ::testing::Test {
 protected:
  // The product's context, with the window list replaced when a test gives one.
  Context make_context(std::optional<std::vector<WindowConfig>> windows = std::nullopt) {
    Context context = build_context({});
    auto config = std::make_shared<Config>(*context.config);
    if (windows) {
      config->app.windows = std::move(*windows);
    }
    edit_config(*config);
    context.config = config;
    edit_context(context);
    return context;
  }

  Application& start(std::optional<std::vector<WindowConfig>> windows = std::nullopt) {
    auto fake = std::make_unique<FakeBackend>();
    backend = fake.get();
    customize_backend(*backend);
    AppBuilder builder;
    invoke_key = builder.invoke_key();
    application =
        std::make_unique<Application>(std::move(fake), std::move(builder), make_context(windows));
    return *application;
  }

  static WindowConfig window(std::string label, std::string url = "https://a.test/") {
    WindowConfig config;
    config.label = std::move(label);
    config.url = Url::parse(url).value();
    return config;
  }

  std::function<void(Config&)> edit_config = [](Config&) {};
  std::function<void(Context&)> edit_context = [](Context&) {};
  std::function<void(FakeBackend&)> customize_backend = [](FakeBackend&) {};
  FakeBackend* backend = nullptr;
  std::string invoke_key;
  std::unique_ptr<Application> application;
};

TEST_F(ApplicationTest, BuildingDeclaresDpiAwarenessAndChecksTheRuntimeOnce) {
  start();
  EXPECT_EQ(backend->fake_services.dpi_declarations, 1);
  EXPECT_EQ(backend->fake_services.runtime_checks, 1);
  EXPECT_TRUE(backend->fake_services.environment.empty());
  EXPECT_TRUE(backend->windows().empty()) << "windows wait for the loop";
}

TEST_F(ApplicationTest, FixedRuntimeFolderIsSetBeforeTheRuntimeCheck) {
  edit_config = [](Config& config) {
    config.bundle.windows.webview_install_mode = FixedRuntime{"runtime"};
  };
  customize_backend = [&](FakeBackend& fake) {
    fake.fake_services.runtime_present = false;
    fake.fake_services.executable = "/opt/quorvel";
  };
  start();
  ASSERT_EQ(backend->fake_services.environment.size(), 1u);
  EXPECT_EQ(backend->fake_services.environment[0].first, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  EXPECT_EQ(backend->fake_services.environment[0].second, "/opt/quorvel/runtime");
  EXPECT_EQ(backend->fake_services.variables_at_runtime_check, 1u);
}

TEST_F(ApplicationTest, MainWindowAndItsWebViewInTheStatedOrder) {
  Application& app = start();
  app.create_configured_windows();
  EXPECT_THAT(
      backend->journal(),
      ElementsAre("window main", "web view main", "script main", "script main", "script main",
                  "script main", "script main", "script main", "script main", "scheme main kestrav",
                  "scheme main ipc", "navigate main https://app.quorvel.tech/"));

  testing::FakeWindow* main = backend->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->config().title, "Quorvel");
  EXPECT_EQ(main->config().min_width, 900);
  ASSERT_TRUE(main->icon().has_value());
  EXPECT_EQ(main->icon()->width, 256u);
  EXPECT_EQ(main->icon()->height, 256u);
  EXPECT_EQ(main->icon()->pixels.data(), app.context().default_window_icon->rgba.data())
      << "the icon is referenced in place";
  EXPECT_EQ(main->parent(), nullptr);

  testing::FakeWebView* view = main->web_view();
  ASSERT_NE(view, nullptr);
  const platform::WebViewSetup& setup = view->setup();
  EXPECT_EQ(setup.label, "main");
  EXPECT_EQ(setup.data_folder, "/home/user/.local/share/windows.quorvel.tech");
  EXPECT_EQ(setup.environment.additional_browser_arguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(setup.settings, platform::WebViewSettings{});
  EXPECT_FALSE(setup.incognito);
  EXPECT_TRUE(setup.drag_drop_enabled);
  // No family of this build refuses a navigation.
  EXPECT_EQ(view->ask_navigation("https://elsewhere.test/page"), true);
}

TEST_F(ApplicationTest, ConfiguredWindowsInListOrderSkippingThoseNotToCreate) {
  WindowConfig hidden = window("hidden");
  hidden.create = false;
  WindowConfig child = window("child", "https://child.test/");
  child.parent = "first";
  WindowConfig embedded = window("embedded");
  embedded.url = EmbeddedPath{"index.html"};
  Application& app = start(std::vector{window("first"), hidden, child, embedded});
  app.create_configured_windows();
  std::vector<std::string> journal;
  for (const auto& [label, url] : {std::pair{"first", "https://a.test/"},
                                   {"child", "https://child.test/"},
                                   {"embedded", "kestrav://localhost/index.html"}}) {
    journal.push_back(std::string("window ") + label);
    journal.push_back(std::string("web view ") + label);
    journal.insert(journal.end(), 7, std::string("script ") + label);
    journal.push_back(std::string("scheme ") + label + " kestrav");
    journal.push_back(std::string("scheme ") + label + " ipc");
    journal.push_back(std::string("navigate ") + label + " " + url);
  }
  EXPECT_EQ(backend->journal(), journal);
  EXPECT_EQ(backend->window("child")->parent(), backend->window("first"));
}

TEST_F(ApplicationTest, EmbeddedPageAddressFollowsThePlatformsSchemeForm) {
  WindowConfig embedded = window("main");
  embedded.url = EmbeddedPath{"index.html"};
  WindowConfig secure = window("secure");
  secure.url = EmbeddedPath{"a/b.html"};
  secure.use_https_scheme = true;
  customize_backend = [](FakeBackend& fake) { fake.platform_traits.http_scheme_form = true; };
  start(std::vector{embedded, secure}).create_configured_windows();
  EXPECT_THAT(backend->web_view("main")->navigations(),
              ElementsAre("http://kestrav.localhost/index.html"));
  EXPECT_THAT(backend->web_view("secure")->navigations(),
              ElementsAre("https://kestrav.localhost/a/b.html"));
}

TEST_F(ApplicationTest, WebViewSetupFollowsTheWindow) {
  WindowConfig own = window("own");
  own.data_directory = "/data/own";
  own.incognito = true;
  own.drag_drop_enabled = false;
  own.use_https_scheme = true;
  own.additional_browser_args = "--own";
  customize_backend = [](FakeBackend& fake) { fake.fake_services.local_app_data = std::nullopt; };
  WindowConfig plain = window("plain");
  start(std::vector{own, plain}).create_configured_windows();

  const platform::WebViewSetup& own_setup = backend->web_view("own")->setup();
  EXPECT_EQ(own_setup.data_folder, "/data/own");
  EXPECT_TRUE(own_setup.incognito);
  EXPECT_FALSE(own_setup.drag_drop_enabled);
  EXPECT_TRUE(own_setup.use_https_scheme);
  EXPECT_FALSE(backend->web_view("plain")->setup().use_https_scheme);
  EXPECT_EQ(own_setup.environment.additional_browser_arguments, "--own");
  EXPECT_EQ(backend->web_view("plain")->setup().data_folder, std::nullopt)
      << "no local application data folder: left to the engine";
}

http::Request ipc_post(std::string command, std::string key, std::string origin) {
  http::Request request;
  request.method = "POST";
  request.uri = "ipc://localhost/" + std::move(command);
  request.headers.append("Content-Type", "application/json");
  request.headers.append("Kestrav-Invoke-Key", std::move(key));
  request.headers.append("Kestrav-Callback", "1");
  request.headers.append("Kestrav-Error", "2");
  request.headers.append("Origin", std::move(origin));
  request.body = "{}";
  return request;
}

TEST_F(ApplicationTest, IpcSchemeRequestsReachTheTransport) {
  start().create_configured_windows();
  testing::FakeWebView* view = backend->web_view("main");
  auto refused = view->send_request(
      "ipc", ipc_post("plugin%3Awindow%7Ctitle", invoke_key, "https://app.quorvel.tech"));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 200);
  EXPECT_EQ(*refused->headers.find("Kestrav-Response"), "error");
  EXPECT_EQ(refused->body, "\"Command plugin:window|title not allowed by ACL\"");

  auto unanswered = view->send_request(
      "ipc", ipc_post("plugin%3Awindow%7Ctitle", "wrong key", "https://app.quorvel.tech"));
  ASSERT_TRUE(unanswered.has_value());
  EXPECT_EQ(unanswered->status, 500) << "a request with another key gets no answer of the bridge";
  EXPECT_EQ(unanswered->body, "the request was not answered");
}

TEST_F(ApplicationTest, GrantedFamilyCommandsRunOnTheWorkers) {
  edit_context = [](Context& context) {
    context.permissions.access_table.allowed_commands["plugin:window|title"] = {
        AccessEntry{.context = LocalContext{},
                    .window_patterns = {"main"},
                    .webview_patterns = {"main"},
                    .scope = std::nullopt}};
  };
  start().create_configured_windows();
  auto answer = backend->web_view("main")->send_request(
      "ipc", ipc_post("plugin%3Awindow%7Ctitle", invoke_key, "kestrav://localhost"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, "\"Command title is not implemented\"");
}

TEST_F(ApplicationTest, HostMessagesReachTheTransportWithTheSendersAddress) {
  start().create_configured_windows();
  testing::FakeWebView* view = backend->web_view("main");
  view->url = "https://app.quorvel.tech/page";
  view->post_host_message(R"({"cmd":"plugin:window|title","callback":1,"error":2,"payload":{},)"
                          R"("options":{},"__KESTRAV_INVOKE_KEY__":")" +
                          invoke_key + R"("})");
  ASSERT_TRUE(view->wait_for_scripts(1));
  EXPECT_THAT(view->evaluated_scripts()[0],
              HasSubstr("runCallback(2, \"Command plugin:window|title not allowed by ACL\")"));
}

TEST_F(ApplicationTest, LargeHostMessagesAreAnsweredInTheOrderSent) {
  start().create_configured_windows();
  testing::FakeWebView* view = backend->web_view("main");
  view->url = "https://app.quorvel.tech/page";
  const std::string payload = "\"" + std::string(bridge::kParseInBackgroundFrom, 'x') + "\"";
  for (int error = 1; error <= 3; ++error) {
    view->post_host_message(R"({"cmd":"plugin:window|title","callback":9,"error":)" +
                            std::to_string(error) + R"(,"payload":)" + payload +
                            R"(,"options":{},"__KESTRAV_INVOKE_KEY__":")" + invoke_key + R"("})");
  }
  ASSERT_TRUE(view->wait_for_scripts(3));
  const auto scripts = view->evaluated_scripts();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_THAT(scripts[i], HasSubstr("runCallback(" + std::to_string(i + 1) +
                                      ", \"Command plugin:window|title not allowed by ACL\")"));
  }
}

TEST_F(ApplicationTest, LargeTextsPastTheBoundAreRefusedAtOnce) {
  start().create_configured_windows();
  testing::FakeWebView* view = backend->web_view("main");
  view->url = "https://app.quorvel.tech/page";
  // Each a little over a quarter of the bound: the fourth finds three waiting, whose answers wait
  // for the main thread.
  const std::string payload =
      "\"" + std::string(bridge::kMaxWaitingTextsPerWebView / 4 + 1, 'x') + "\"";
  auto post = [&](int error) {
    view->post_host_message(R"({"cmd":"plugin:window|title","callback":9,"error":)" +
                            std::to_string(error) + R"(,"payload":)" + payload +
                            R"(,"options":{},"__KESTRAV_INVOKE_KEY__":")" + invoke_key + R"("})");
  };
  for (int error = 1; error <= 4; ++error) {
    post(error);
  }
  const std::string acl = "\"Command plugin:window|title not allowed by ACL\")";
  ASSERT_TRUE(view->wait_for_scripts(5));
  EXPECT_THAT(view->evaluated_scripts(),
              ::testing::UnorderedElementsAre(
                  HasSubstr("console.error"),
                  HasSubstr("runCallback(4, \"" + bridge::too_many_waiting_texts_text() + "\")"),
                  HasSubstr("runCallback(1, " + acl), HasSubstr("runCallback(2, " + acl),
                  HasSubstr("runCallback(3, " + acl)));
}

// A page that navigates to a server that never answers and keeps posting: what it asks for is
// not kept for the navigation's end past the view's bound, even without the invoke key.
TEST_F(ApplicationTest, AnswersHeldDuringAHangingNavigationAreBounded) {
  start().create_configured_windows();
  testing::FakeWebView* view = backend->web_view("main");
  view->url = "https://app.quorvel.tech/page";
  view->start_navigation(1);
  // Each is answered by a console error and a callback: together one more than the bound.
  for (std::size_t i = 0; i <= platform::kMaxHeldScripts / 2; ++i) {
    view->post_host_message(R"({"error":7,"cmd":1})");
  }
  backend->event_loop.run_pending();
  view->end_navigation(1);
  EXPECT_TRUE(view->evaluated_scripts().empty());
  view->post_host_message(R"({"error":7,"cmd":1})");
  EXPECT_TRUE(view->wait_for_scripts(2));
}

// A backend need not read a long text the parser has no room for: the view's room follows the
// parser's budget for it.
TEST_F(ApplicationTest, RoomForLongTextsFollowsTheParsersBudget) {
  start().create_configured_windows();
  testing::FakeWebView* view = backend->web_view("main");
  view->url = "https://app.quorvel.tech/page";
  const std::size_t half = bridge::kMaxWaitingTextsPerWebView / 2;
  EXPECT_TRUE(view->host_message_room(half));
  const std::string payload = "\"" + std::string(half - 200, 'x') + "\"";
  for (int error = 1; error <= 2; ++error) {
    view->post_host_message(R"({"cmd":"plugin:window|title","callback":9,"error":)" +
                            std::to_string(error) + R"(,"payload":)" + payload +
                            R"(,"options":{},"__KESTRAV_INVOKE_KEY__":")" + invoke_key + R"("})");
  }
  EXPECT_FALSE(view->host_message_room(half));
  EXPECT_TRUE(view->host_message_room(bridge::kParseInBackgroundFrom - 1));
  ASSERT_TRUE(view->wait_for_scripts(2));
  EXPECT_TRUE(view->host_message_room(half));
}

TEST_F(ApplicationTest, AssetSchemeServesTheEmbeddedPage) {
  edit_context = [](Context& context) { context.assets = assets::compiled_assets(); };
  start().create_configured_windows();
  http::Request request;
  request.method = "GET";
  request.uri = "kestrav://localhost/";
  auto answer = backend->web_view("main")->send_request("kestrav", request);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 200);
  EXPECT_THAT(*answer->headers.find("Content-Type"), HasSubstr("text/html"));
  EXPECT_THAT(*answer->headers.find("Content-Security-Policy"), HasSubstr("default-src 'self'"));
}

TEST_F(ApplicationTest, UnknownParentFailsTheSetup) {
  WindowConfig orphan = window("orphan");
  orphan.parent = "nobody";
  Application& app = start(std::vector{window("first"), orphan});
  try {
    app.run();
    FAIL() << "expected a setup failure";
  } catch (const SetupFailure& failure) {
    EXPECT_STREQ(failure.what(),
                 "Failed to setup app: parent window \"nobody\" of window \"orphan\" not found");
  }
  EXPECT_EQ(backend->window("orphan"), nullptr);
}

TEST_F(ApplicationTest, MissingRuntimeShowsTheDialogOnceAndFailsTheSetup) {
  customize_backend = [](FakeBackend& fake) { fake.fake_services.runtime_present = false; };
  Application& app = start();
  try {
    app.run();
    FAIL() << "expected a setup failure";
  } catch (const SetupFailure& failure) {
    EXPECT_STREQ(failure.what(),
                 "Failed to setup app: Could not find the webview runtime, make sure it is "
                 "installed");
  }
  ASSERT_EQ(backend->fake_services.dialogs_shown.size(), 1u);
  EXPECT_EQ(backend->fake_services.dialogs_shown[0], platform::missing_runtime_dialog());
  EXPECT_THAT(backend->journal(), ElementsAre("window main")) << "no web view was made";
}

TEST_F(ApplicationTest, BackendFailuresBecomeSetupFailures) {
  customize_backend = [](FakeBackend& fake) { fake.fail_next_web_view = "engine refused"; };
  EXPECT_THROW(
      {
        try {
          start().run();
        } catch (const SetupFailure& failure) {
          EXPECT_STREQ(failure.what(), "Failed to setup app: engine refused");
          throw;
        }
      },
      SetupFailure);
}

TEST_F(ApplicationTest, ClosingTheLastWindowEndsTheLoopWithZero) {
  Application& app = start(std::vector{window("a"), window("b")});
  backend->event_loop.post([&] {
    EXPECT_TRUE(backend->window("a")->request_close());
    backend->event_loop.post([&] {
      EXPECT_FALSE(backend->event_loop.exit_code().has_value()) << "window b is still open";
      EXPECT_EQ(backend->window("a"), nullptr) << "a closed window is let go";
      EXPECT_TRUE(backend->window("b")->request_close());
    });
  });
  EXPECT_EQ(app.run(), 0);
  EXPECT_TRUE(backend->windows().empty());
}

TEST_F(ApplicationTest, OtherHandlerFailuresPassThroughTheLoop) {
  Application& app = start();
  backend->event_loop.post([] { throw std::runtime_error("handler failed"); });
  try {
    app.run();
    FAIL() << "expected the failure";
  } catch (const SetupFailure&) {
    FAIL() << "not a setup failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "handler failed");
  }
}

TEST_F(ApplicationTest, EveryWebViewGetsThePageBridgeScriptsInOrder) {
  edit_config = [](Config& config) { config.app.security.freeze_prototype = true; };
  start().create_configured_windows();
  const auto& scripts = backend->web_view("main")->initialization_scripts();
  ASSERT_EQ(scripts.size(), 7u);
  EXPECT_THAT(scripts[0], HasSubstr("Object.defineProperty(window, 'isKestrav'"));
  EXPECT_EQ(scripts[1], bridge::render_invoke_script(invoke_key)) << "the run's invoke script";
  EXPECT_THAT(scripts[2], HasSubstr("currentWebview: { label: \"main\" }"));
  EXPECT_THAT(scripts[3], HasSubstr("Object.freeze(Object.prototype)"));
  EXPECT_EQ(scripts[4], bridge::path_constants_script(backend->platform_traits));
  EXPECT_EQ(scripts[5], bridge::event_family_script());
  EXPECT_EQ(scripts[6], bridge::drag_region_script());
}

// The event family with a grant: the page's listeners hear the window's own events.
class EventWiringTest : public ApplicationTest {
 protected:
  void SetUp() override {
    edit_context = [](Context& context) {
      for (const char* command : {"listen", "unlisten"}) {
        context.permissions.access_table.allowed_commands[std::string("plugin:event|") + command] =
            {AccessEntry{.context = LocalContext{},
                         .window_patterns = {"main"},
                         .webview_patterns = {"main"},
                         .scope = std::nullopt}};
      }
    };
    start().create_configured_windows();
    view = backend->web_view("main");
  }

  std::string listen(std::string_view event, std::string_view target, int handler) {
    http::Request request = ipc_post("plugin%3Aevent%7Clisten", invoke_key, "kestrav://localhost");
    request.body = R"({"event":")" + std::string(event) + R"(","target":)" + std::string(target) +
                   R"(,"handler":)" + std::to_string(handler) + "}";
    auto answer = view->send_request("ipc", request);
    return answer ? answer->body : "no answer";
  }

  testing::FakeWebView* view = nullptr;
};

TEST_F(EventWiringTest, WindowEventsReachTheListenersOfTheWindow) {
  EXPECT_EQ(listen("kestrav://resize", R"({"kind":"Window","label":"main"})", 5), "0");
  EXPECT_EQ(listen("kestrav://resize", R"({"kind":"AnyLabel","label":"main"})", 6), "1");
  ASSERT_TRUE(view->wait_for_scripts(2));
  EXPECT_EQ(
      view->evaluated_scripts()[0],
      bridge::listen_snippet("kestrav://resize", R"({"kind":"Window","label":"main"})", 5, 0));

  backend->window("main")->raise(platform::window_event::Resized{{1800, 1200}});
  ASSERT_TRUE(view->wait_for_scripts(3));
  const std::vector<std::uint32_t> window_listener = {0};
  EXPECT_EQ(
      view->evaluated_scripts()[2],
      bridge::emit_snippet("kestrav://resize", R"({"height":1200,"width":1800})", window_listener));
  // The size the window has already is no change; the next one is.
  backend->window("main")->raise(platform::window_event::Resized{{1800, 1200}});
  backend->window("main")->raise(platform::window_event::Resized{{1000, 700}});
  ASSERT_TRUE(view->wait_for_scripts(4));
  EXPECT_EQ(
      view->evaluated_scripts()[3],
      bridge::emit_snippet("kestrav://resize", R"({"height":700,"width":1000})", window_listener));

  // A drop whose path is not UTF-8 is not emitted; the next event still is.
  listen("kestrav://drag-drop", R"({"kind":"Any"})", 7);
  ASSERT_TRUE(view->wait_for_scripts(5));
  backend->window("main")->raise(platform::window_event::DragDropped{{"/tmp/\xff"}, {1, 2}});
  backend->window("main")->raise(platform::window_event::Focused{});
  backend->window("main")->raise(platform::window_event::DragDropped{{"/tmp/a"}, {1, 2}});
  ASSERT_TRUE(view->wait_for_scripts(6));
  backend->event_loop.run_pending();
  const std::vector<std::uint32_t> drop_listener = {2};
  EXPECT_THAT(
      view->evaluated_scripts(),
      ElementsAre(::testing::_, ::testing::_, ::testing::_, ::testing::_, ::testing::_,
                  bridge::emit_snippet("kestrav://drag-drop",
                                       R"({"paths":["/tmp/a"],"position":{"x":1.0,"y":2.0}})",
                                       drop_listener)));
}

TEST_F(EventWiringTest, ANewDocumentGetsNeitherTheOldListenersNorTheirLateEvents) {
  EXPECT_EQ(listen("kestrav://close-requested", R"({"kind":"Window","label":"main"})", 5), "0");
  ASSERT_TRUE(view->wait_for_scripts(1));
  // Asked for while the old document was shown, run after the new one committed: dropped.
  EXPECT_FALSE(backend->window("main")->request_close());
  view->load_page("kestrav://localhost/other");
  backend->event_loop.run_pending();
  EXPECT_EQ(view->evaluated_scripts().size(), 1u);
  // The listener went with its document: nothing keeps the window open any more.
  EXPECT_TRUE(backend->window("main")->request_close());
}

TEST_F(EventWiringTest, OnlyAListenerNamingTheWindowKeepsItOpen) {
  listen("kestrav://close-requested", R"({"kind":"Any"})", 5);
  const std::string claim =
      listen("kestrav://close-requested", R"({"kind":"WebviewWindow","label":"main"})", 6);
  EXPECT_FALSE(backend->window("main")->request_close());
  ASSERT_TRUE(view->wait_for_scripts(3));
  const std::vector<std::uint32_t> both = {0, 1};
  EXPECT_EQ(view->evaluated_scripts()[2],
            bridge::emit_snippet("kestrav://close-requested", "null", both));

  http::Request unlisten = ipc_post("plugin%3Aevent%7Cunlisten", invoke_key, "kestrav://localhost");
  unlisten.body = R"({"event":"kestrav://close-requested","eventId":)" + claim + "}";
  EXPECT_EQ(view->send_request("ipc", unlisten)->body, "null");
  EXPECT_TRUE(backend->window("main")->request_close()) << "an Any listener does not count";
}

}  // namespace
}  // namespace kestrav
