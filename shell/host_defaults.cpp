#include "shell/host_defaults.h"

#include <utility>

#include "base/path_join.h"

namespace kestrav::platform {
namespace {

constexpr std::string_view kDefaultBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
constexpr std::string_view kAutoplayArgument = " --autoplay-policy=no-user-gesture-required";
constexpr std::string_view kTargetCompatibleBrowserVersion = "143.0.3650.58";

// The download page's address without its trailing slash: with the slash the message would be
// two characters longer than the dialog's fixed 312.
constexpr std::string_view kRuntimeDownloadPage =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2";

// " --proxy-server=<scheme>://<host>:<port>" for an http or SOCKS5 proxy; other schemes name no
// proxy this engine can use.
std::string proxy_argument(const Url& proxy) {
  std::uint16_t default_port = 0;
  if (proxy.scheme() == "http") {
    default_port = 80;
  } else if (proxy.scheme() == "socks5") {
    default_port = 1080;
  } else {
    return "";
  }
  return " --proxy-server=" + proxy.scheme() + "://" + proxy.hostname() + ":" +
         std::to_string(proxy.port().value_or(default_port));
}

}  // namespace

std::string browser_arguments(const WindowConfig& window, bool autoplay_allowed) {
  if (window.additional_browser_args) {
    return *window.additional_browser_args;
  }
  std::string arguments(kDefaultBrowserArguments);
  if (autoplay_allowed) {
    arguments += kAutoplayArgument;
  }
  if (window.proxy_url) {
    arguments += proxy_argument(*window.proxy_url);
  }
  return arguments;
}

EnvironmentOptions environment_options(const WindowConfig& window, std::string browser_arguments) {
  EnvironmentOptions options;
  options.additional_browser_arguments = std::move(browser_arguments);
  options.target_compatible_browser_version = kTargetCompatibleBrowserVersion;
  options.browser_extensions = window.browser_extensions_enabled;
  options.scroll_bar_style = window.scroll_bar_style;
  return options;
}

WebViewSettings web_view_settings(const WindowConfig& window) {
  WebViewSettings settings;
  settings.script_enabled = !window.javascript_disabled;
  // Developer tools stay off whatever the window asks for.
  settings.developer_tools = false;
  settings.zoom_control = window.zoom_hotkeys_enabled;
  settings.pinch_zoom = window.zoom_hotkeys_enabled;
  settings.user_agent = window.user_agent;
  if (window.transparent) {
    settings.background_color = Color{0, 0, 0, 0};
  } else if (window.background_color) {
    settings.background_color = window.background_color;
  }
  return settings;
}

std::optional<std::string> web_view_data_folder(const WindowConfig& window,
                                                const std::optional<std::string>& local_app_data,
                                                std::string_view identifier,
                                                std::string_view path_separator) {
  if (window.data_directory) {
    return window.data_directory;
  }
  if (local_app_data) {
    return join_path(*local_app_data, identifier, path_separator);
  }
  return std::nullopt;
}

MessageDialog missing_runtime_dialog() {
  std::string content = "Could not find the WebView2 Runtime.\n\n";
  content += "Make sure it is installed or download it from <A href=\"";
  content += kRuntimeDownloadPage;
  content += "\">";
  content += kRuntimeDownloadPage;
  content += "</A>\n\n";
  content +=
      "You may have it installed on another user account, but it is not available for this one.\n";
  return MessageDialog{
      .title = "Error",
      .level = DialogLevel::error,
      .content = std::move(content),
      .hyperlinks = true,
      .cancellable = true,
  };
}

}  // namespace kestrav::platform
