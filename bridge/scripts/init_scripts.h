#pragma once
// The page bridge's initialization scripts: what every document of a web view runs before any
// script of its own.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/scripts/platform_traits.h"

namespace kestrav::bridge {

// Settings that are the same for every web view of a run.
struct PageBridgeSettings {
  PlatformTraits platform;
  // Adds a script that freezes Object.prototype before the bridge is built.
  bool freeze_prototype = false;
  // Name of the pattern that carries page messages; "brownfield" sends them straight on.
  std::string pattern = "brownfield";
};

// What tells one web view's list from another's.
struct WebviewScriptInputs {
  std::string window_label;
  std::string webview_label;
  // The web view reaches the custom schemes through https rather than http.
  bool use_https_scheme = false;
};

// The invoke script of one run. The application builder renders it once, with the run's key.
std::string render_invoke_script(std::string_view invoke_key);

// Defines the page's frozen `window.ipc`, whose postMessage(s) hands s to the engine's
// host-message channel: post_message_function is the page expression of the engine's function,
// "window.chrome.webview.postMessage" for example. The web-view layer registers this script
// before the list below.
std::string host_bridge_script(std::string_view post_message_function);

// Scripts of the path and window command families, made once per run.
std::string path_constants_script(const PlatformTraits& platform);
std::string drag_region_script();

// The shell's list for one web view, in the order the engine must receive it: bootstrap,
// invoke, metadata, combined bridge, then the family scripts in the order their families were
// registered. Throws nlohmann::json::type_error when a label is not UTF-8; the web view must then
// not be created.
std::vector<std::string> initialization_scripts(std::string_view invoke_script,
                                                std::span<const std::string> family_scripts,
                                                const PageBridgeSettings& settings,
                                                const WebviewScriptInputs& webview);

}  // namespace kestrav::bridge
