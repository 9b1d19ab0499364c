// The shell's run path on the in-memory backend.

#include "shell/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/compiled_assets.h"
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
    backend->event_loop.idle_timeout = std::chrono::milliseconds(500);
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
  EXPECT_EQ(backend->fake_services.environment[0].second,
            std::filesystem::path("/opt/quorvel/runtime"));
  EXPECT_EQ(backend->fake_services.variables_at_runtime_check, 1u);
}

TEST_F(ApplicationTest, MainWindowAndItsWebViewInTheStatedOrder) {
  Application& app = start();
  app.create_configured_windows();
  EXPECT_THAT(backend->journal(),
              ElementsAre("window main", "web view main", "scheme main kestrav", "scheme main ipc",
                          "navigate main https://app.quorvel.tech/"));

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
  EXPECT_EQ(setup.data_folder,
            std::filesystem::path("/home/user/.local/share/windows.quorvel.tech"));
  EXPECT_EQ(setup.environment.additional_browser_arguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(setup.settings, platform::WebViewSettings{});
  EXPECT_FALSE(setup.incognito);
  EXPECT_TRUE(setup.drag_drop_enabled);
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
  EXPECT_THAT(
      backend->journal(),
      ElementsAre("window first", "web view first", "scheme first kestrav", "scheme first ipc",
                  "navigate first https://a.test/", "window child", "web view child",
                  "scheme child kestrav", "scheme child ipc", "navigate child https://child.test/",
                  "window embedded", "web view embedded", "scheme embedded kestrav",
                  "scheme embedded ipc", "navigate embedded kestrav://localhost/index.html"));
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
  own.additional_browser_args = "--own";
  customize_backend = [](FakeBackend& fake) { fake.fake_services.local_app_data = std::nullopt; };
  WindowConfig plain = window("plain");
  start(std::vector{own, plain}).create_configured_windows();

  const platform::WebViewSetup& own_setup = backend->web_view("own")->setup();
  EXPECT_EQ(own_setup.data_folder, std::filesystem::path("/data/own"));
  EXPECT_TRUE(own_setup.incognito);
  EXPECT_FALSE(own_setup.drag_drop_enabled);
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

  EXPECT_EQ(view->send_request("ipc", ipc_post("plugin%3Awindow%7Ctitle", "wrong key",
                                               "https://app.quorvel.tech")),
            std::nullopt)
      << "a request with another key gets no answer";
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

}  // namespace
}  // namespace kestrav
