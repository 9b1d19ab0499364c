#include "shell/host_defaults.h"

#include <gtest/gtest.h>

#include "shell/platform.h"

namespace kestrav::platform {
namespace {

constexpr char kDefaults[] =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

Url url(std::string_view text) {
  return Url::parse(text).value();
}

WindowConfig main_window() {
  return main_window_config(url("https://app.quorvel.tech"));
}

TEST(BrowserArguments, DefaultsAutoplayAndTheWindowsOwnText) {
  WindowConfig window = main_window();
  EXPECT_EQ(browser_arguments(window, true), kDefaults);
  EXPECT_EQ(browser_arguments(window, false),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");

  window.additional_browser_args = "--lang=de";
  EXPECT_EQ(browser_arguments(window, true), "--lang=de");
  window.additional_browser_args = "";
  EXPECT_EQ(browser_arguments(window, true), "") << "the window's text replaces the defaults too";
}

TEST(BrowserArguments, ProxyByItsScheme) {
  struct Case {
    const char* proxy;
    const char* argument;
  };
  const Case cases[] = {
      {"http://proxy.test:3128", " --proxy-server=http://proxy.test:3128"},
      {"http://proxy.test", " --proxy-server=http://proxy.test:80"},
      {"socks5://10.0.0.1:9050", " --proxy-server=socks5://10.0.0.1:9050"},
      {"socks5://proxy.test", " --proxy-server=socks5://proxy.test:1080"},
      {"https://proxy.test:8443", ""},
  };
  for (const Case& c : cases) {
    WindowConfig window = main_window();
    window.proxy_url = url(c.proxy);
    EXPECT_EQ(browser_arguments(window, true), std::string(kDefaults) + c.argument) << c.proxy;
  }
  WindowConfig own = main_window();
  own.proxy_url = url("http://proxy.test:3128");
  own.additional_browser_args = "--own";
  EXPECT_EQ(browser_arguments(own, true), "--own") << "the window's text replaces the proxy too";
}

TEST(EnvironmentOptions, MainWindow) {
  WindowConfig window = main_window();
  EnvironmentOptions options = environment_options(window, browser_arguments(window, true));
  EXPECT_EQ(options.additional_browser_arguments, kDefaults);
  EXPECT_EQ(options.language, "");
  EXPECT_EQ(options.target_compatible_browser_version, "143.0.3650.58");
  EXPECT_EQ(options.release_channels, (ReleaseChannels{true, true, true, true}));
  EXPECT_EQ(options.channel_search_kind, ChannelSearchKind::most_stable_first);
  EXPECT_TRUE(options.tracking_prevention);
  EXPECT_FALSE(options.browser_extensions);
  EXPECT_EQ(options.scroll_bar_style, ScrollBarStyle::standard);
  EXPECT_FALSE(options.single_sign_on);
  EXPECT_FALSE(options.exclusive_data_folder_access);
  EXPECT_FALSE(options.custom_crash_reporting);

  window.browser_extensions_enabled = true;
  window.scroll_bar_style = ScrollBarStyle::fluent_overlay;
  options = environment_options(window, "");
  EXPECT_TRUE(options.browser_extensions);
  EXPECT_EQ(options.scroll_bar_style, ScrollBarStyle::fluent_overlay);
}

TEST(WebViewSettings, MainWindow) {
  WebViewSettings settings = web_view_settings(main_window());
  EXPECT_EQ(settings, (WebViewSettings{
                          .script_enabled = true,
                          .status_bar = false,
                          .default_context_menus = true,
                          .developer_tools = false,
                          .zoom_control = false,
                          .pinch_zoom = false,
                          .user_agent = std::nullopt,
                          .browser_accelerator_keys = true,
                          .swipe_navigation = false,
                          .non_client_region_support = true,
                          .background_color = std::nullopt,
                      }));
}

TEST(WebViewSettings, FollowTheWindowExceptForDeveloperTools) {
  WindowConfig window = main_window();
  window.javascript_disabled = true;
  window.zoom_hotkeys_enabled = true;
  window.user_agent = "Agent/1";
  window.devtools = true;
  WebViewSettings settings = web_view_settings(window);
  EXPECT_FALSE(settings.script_enabled);
  EXPECT_TRUE(settings.zoom_control);
  EXPECT_TRUE(settings.pinch_zoom);
  EXPECT_EQ(settings.user_agent, "Agent/1");
  EXPECT_FALSE(settings.developer_tools);
}

TEST(WebViewSettings, BackgroundColourOnlyForTransparentOrColouredWindows) {
  struct Case {
    bool transparent;
    std::optional<Color> colour;
    std::optional<Color> expected;
  };
  const Color red{255, 0, 0, 255};
  const Case cases[] = {
      {false, std::nullopt, std::nullopt},
      {false, red, red},
      {true, std::nullopt, Color{0, 0, 0, 0}},
      {true, red, Color{0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    WindowConfig window = main_window();
    window.transparent = c.transparent;
    window.background_color = c.colour;
    EXPECT_EQ(web_view_settings(window).background_color, c.expected)
        << "transparent " << c.transparent << ", colour " << c.colour.has_value();
  }
}

TEST(WebViewDataFolder, OwnFolderElseLocalAppDataAndIdentifierElseUndetermined) {
  WindowConfig window = main_window();
  const std::string local = "/home/user/.local/share";
  EXPECT_EQ(web_view_data_folder(window, local, "windows.quorvel.tech", "/"),
            "/home/user/.local/share/windows.quorvel.tech");
  EXPECT_EQ(web_view_data_folder(window, std::nullopt, "windows.quorvel.tech", "/"), std::nullopt);

  window.data_directory = "/data/own";
  EXPECT_EQ(web_view_data_folder(window, local, "windows.quorvel.tech", "/"), "/data/own");
  EXPECT_EQ(web_view_data_folder(window, std::nullopt, "windows.quorvel.tech", "/"), "/data/own");
}

TEST(MissingRuntimeDialog, TextAndFields) {
  MessageDialog dialog = missing_runtime_dialog();
  constexpr char kPage[] = "https://developer.microsoft.com/en-us/microsoft-edge/webview2";
  EXPECT_EQ(dialog.content,
            std::string("Could not find the WebView2 Runtime.\n\n"
                        "Make sure it is installed or download it from <A href=\"") +
                kPage + "\">" + kPage +
                "</A>\n\n"
                "You may have it installed on another user account, but it is not available "
                "for this one.\n");
  EXPECT_EQ(dialog.content.size(), 312u);
  EXPECT_EQ(dialog.title, "Error");
  EXPECT_EQ(dialog.level, DialogLevel::error);
  EXPECT_TRUE(dialog.hyperlinks);
  EXPECT_TRUE(dialog.cancellable);
}

}  // namespace
}  // namespace kestrav::platform
