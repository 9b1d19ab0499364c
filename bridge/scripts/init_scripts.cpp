#include "bridge/scripts/init_scripts.h"

#include <nlohmann/json.hpp>

#include "bridge/scripts/script_sources.h"
#include "bridge/scripts/template.h"

namespace kestrav::bridge {

namespace {

std::string metadata_script(const WebviewScriptInputs& webview) {
  // Labels go in as JSON string literals, not parsed at run time.
  return Template(script_sources::metadata)
      .raw("window_label", nlohmann::json(webview.window_label).dump())
      .raw("webview_label", nlohmann::json(webview.webview_label).dump())
      .render();
}

std::string core_script(const PageBridgeSettings& settings, const WebviewScriptInputs& webview) {
  return Template(script_sources::core)
      .json("protocol_scheme", webview.use_https_scheme ? "https" : "http")
      .json("schemes_as_hosts", settings.platform.http_scheme_form)
      .json("loopback_host", kSchemeHost)
      .render();
}

std::string combined_bridge_script(const PageBridgeSettings& settings,
                                   const WebviewScriptInputs& webview) {
  const std::string pattern =
      Template(script_sources::pattern).json("pattern", {{"pattern", settings.pattern}}).render();
  return Template(script_sources::bundle)
      .raw("freeze_prototype",
           settings.freeze_prototype ? std::string(script_sources::freeze_prototype) : "")
      .raw("pattern_script", pattern)
      .raw("ipc_script", std::string(script_sources::ipc_dispatch))
      .raw("core_script", core_script(settings, webview))
      .raw("event_initialization_script", std::string(script_sources::event_dispatch))
      .render();
}

}  // namespace

std::string render_invoke_script(std::string_view invoke_key) {
  return Template(script_sources::invoke)
      .json("invoke_key", invoke_key)
      .raw("process_ipc_message_fn", std::string(script_sources::process_ipc_message_fn))
      .render();
}

std::string host_bridge_script(std::string_view post_message_function) {
  return Template(script_sources::host_bridge)
      .raw("post_message_function", std::string(post_message_function))
      .render();
}

std::string path_constants_script(const PlatformTraits& platform) {
  return Template(script_sources::path)
      .json("sep", platform.path_separator)
      .json("delimiter", platform.path_delimiter)
      .render();
}

std::string drag_region_script() {
  return std::string(script_sources::drag_region);
}

std::vector<std::string> initialization_scripts(std::string_view invoke_script,
                                                std::span<const std::string> family_scripts,
                                                const PageBridgeSettings& settings,
                                                const WebviewScriptInputs& webview) {
  std::vector<std::string> scripts;
  scripts.reserve(4 + family_scripts.size());
  scripts.emplace_back(script_sources::bootstrap);
  scripts.emplace_back(invoke_script);
  scripts.push_back(metadata_script(webview));
  scripts.push_back(combined_bridge_script(settings, webview));
  scripts.insert(scripts.end(), family_scripts.begin(), family_scripts.end());
  return scripts;
}

}  // namespace kestrav::bridge
