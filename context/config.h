#pragma once
// The configuration record: compiled in, shared read-only behind a reference-counted handle.
// Paths in it are UTF-8 text.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/url.h"
#include "context/window_config.h"

namespace kestrav {

// Content security policy directives, each with its sources.
using CspDirectives = std::map<std::string, std::vector<std::string>>;
// A policy as one text, or as a directive map.
using Csp = std::variant<std::string, CspDirectives>;

// Off: the shell adds its hashes and nonces to the policy. On: it never does. A directive list:
// it does not for those directives.
using CspModificationSwitch = std::variant<bool, std::vector<std::string>>;

struct BrownfieldPattern {
  friend bool operator==(const BrownfieldPattern&, const BrownfieldPattern&) = default;
};
// Page messages pass through a sandboxed frame served from this folder.
struct IsolationPattern {
  std::string folder;
  friend bool operator==(const IsolationPattern&, const IsolationPattern&) = default;
};
using Pattern = std::variant<BrownfieldPattern, IsolationPattern>;

// A scheme that serves files from disk within a path scope.
struct LocalFileScheme {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  std::optional<Csp> csp;
  std::optional<Csp> dev_csp;
  bool freeze_prototype = false;
  CspModificationSwitch disable_csp_modification = false;
  LocalFileScheme local_file_scheme;
  Pattern pattern = BrownfieldPattern{};
  std::vector<std::string> capabilities;
  std::optional<std::map<std::string, std::string>> headers;  // extra asset response headers
};

struct TrayIconConfig {
  std::optional<std::string> id;
  std::string icon_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

struct AppConfig {
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  std::optional<TrayIconConfig> tray_icon;
  bool with_global_api = false;
  bool macos_private_api = false;
  bool linux_app_id_from_identifier = false;
};

// Where the front-end files come from at build time: a served URL, a folder, or a file list.
using FrontendSource = std::variant<Url, std::string, std::vector<std::string>>;

struct BuildConfig {
  std::optional<FrontendSource> frontend_dist;
  std::optional<Url> dev_url;
  std::vector<std::string> extra_watch_folders;
  bool remove_unused_commands = false;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::vector<std::string>> features;
  std::optional<std::string> runner;
};

// How the installer provides the web-view runtime.
struct SkipRuntimeInstall {};
struct DownloadBootstrapper {
  bool silent = true;
};
struct EmbedBootstrapper {
  bool silent = true;
};
struct OfflineInstaller {
  bool silent = true;
};
// The runtime ships in this folder, relative to the executable's folder.
struct FixedRuntime {
  std::string path;
};
using WebviewInstallMode = std::variant<DownloadBootstrapper, EmbedBootstrapper, OfflineInstaller,
                                        FixedRuntime, SkipRuntimeInstall>;

struct WindowsBundleConfig {
  WebviewInstallMode webview_install_mode = DownloadBootstrapper{};
};

struct BundleConfig {
  bool active = false;
  std::optional<std::vector<std::string>> targets;  // absent: all package formats
  std::vector<std::string> icon;
  WindowsBundleConfig windows;
};

struct Config {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> schema;
  std::optional<std::string> main_binary_name;
  AppConfig app;
  BuildConfig build;
  BundleConfig bundle;
  std::map<std::string, nlohmann::json> plugins;
};

}  // namespace kestrav
