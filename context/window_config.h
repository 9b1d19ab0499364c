#pragma once
// One entry of the configuration's window list. Every member's initialiser is the value a window
// configuration takes when the key is not given.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/url.h"

namespace kestrav {

// A page inside the embedded asset set.
struct EmbeddedPath {
  std::string path = "index.html";
  friend bool operator==(const EmbeddedPath&, const EmbeddedPath&) = default;
};

// What a web view loads: a page of the embedded asset set, or an external URL.
using WebviewUrl = std::variant<EmbeddedPath, Url>;

enum class Theme { light, dark };

enum class TitleBarStyle { visible, transparent, overlay };

enum class BackgroundThrottling { disabled, suspend, throttle };

enum class ScrollBarStyle { standard, fluent_overlay };  // "default", "fluentOverlay"

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct PixelMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelMargin&, const PixelMargin&) = default;
};

// Keeps the window inside the monitor's work area: on/off, or with a margin.
using PreventOverflow = std::variant<bool, PixelMargin>;

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

enum class WindowEffect {
  mica,
  mica_dark,
  mica_light,
  tabbed,
  tabbed_dark,
  tabbed_light,
  blur,
  acrylic
};

enum class WindowEffectState { follows_window_active_state, active, inactive };

struct WindowEffects {
  std::vector<WindowEffect> effects;
  std::optional<WindowEffectState> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

struct WindowConfig {
  std::string label;
  bool create = true;
  WebviewUrl url = EmbeddedPath{};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;  // absent: follow the system
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<LogicalPosition> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;  // label of the parent window
  std::optional<Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;  // absent: the host's default
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
};

// This build's main window: label "main", showing the hosted web application.
WindowConfig main_window_config(Url hosted_url);

}  // namespace kestrav
