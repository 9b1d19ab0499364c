#pragma once
// Decisions about the web-view host that every backend applies the same way: the browser
// arguments, environment options and settings of a web view, its data folder, the host bridge
// script and the missing-runtime dialog.

#include <optional>
#include <string>
#include <string_view>

#include "bridge/scripts/init_scripts.h"
#include "context/window_config.h"

namespace kestrav::platform {

struct ReleaseChannels {
  bool stable = true;
  bool beta = true;
  bool dev = true;
  bool canary = true;
  bool operator==(const ReleaseChannels&) const = default;
};

enum class ChannelSearchKind { most_stable_first, least_stable_first };

struct EnvironmentOptions {
  std::string additional_browser_arguments;
  // Empty: the locale name of the user's default interface language, which the backend looks up.
  std::string language;
  std::string target_compatible_browser_version;
  ReleaseChannels release_channels;
  ChannelSearchKind channel_search_kind = ChannelSearchKind::most_stable_first;
  bool tracking_prevention = true;
  bool browser_extensions = false;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  bool single_sign_on = false;
  bool exclusive_data_folder_access = false;
  bool custom_crash_reporting = false;
  // No custom scheme registrations: the shell's schemes are reached in their http form there.
  bool operator==(const EnvironmentOptions&) const = default;
};

struct WebViewSettings {
  bool script_enabled = true;
  bool status_bar = false;
  bool default_context_menus = true;
  bool developer_tools = false;
  bool zoom_control = false;
  bool pinch_zoom = false;
  std::optional<std::string> user_agent;  // absent: the engine's own
  bool browser_accelerator_keys = true;
  bool swipe_navigation = false;
  bool non_client_region_support = true;
  std::optional<Color> background_color;  // absent: the engine's default
  bool operator==(const WebViewSettings&) const = default;
};

enum class DialogLevel { error, warning, info };

struct MessageDialog {
  std::string title;
  DialogLevel level = DialogLevel::info;
  std::string content;
  bool hyperlinks = false;   // anchor markup in `content` opens its target in the browser
  bool cancellable = false;  // Escape and the close box end the dialog
  bool operator==(const MessageDialog&) const = default;
};

// The window's own argument text when it has one; otherwise the defaults, the autoplay switch
// and the proxy.
std::string browser_arguments(const WindowConfig& window, bool autoplay_allowed);

EnvironmentOptions environment_options(const WindowConfig& window, std::string browser_arguments);

WebViewSettings web_view_settings(const WindowConfig& window);

// The window's own folder, else the local application data folder joined with the identifier
// by the platform's `path_separator`, else undetermined. Folders are UTF-8 text.
std::optional<std::string> web_view_data_folder(const WindowConfig& window,
                                                const std::optional<std::string>& local_app_data,
                                                std::string_view identifier,
                                                std::string_view path_separator);

// The page's host-message bridge, for the backend that knows its engine's channel.
using bridge::host_bridge_script;

MessageDialog missing_runtime_dialog();

// The error of a web-view creation without a runtime, after the dialog.
inline constexpr std::string_view kMissingRuntimeError =
    "Could not find the webview runtime, make sure it is installed";

}  // namespace kestrav::platform
