#pragma once
// Whom an event is for: page JSON tagged by `kind`, for example {"kind":"Window","label":"main"}.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrav::bridge {

struct EventTarget {
  enum class Kind { any, any_label, app, window, webview, webview_window };

  Kind kind = Kind::any;
  // Only for the kinds that name something: any_label, window, webview, webview_window.
  std::string label;

  static EventTarget any() { return {Kind::any, {}}; }
  static EventTarget app() { return {Kind::app, {}}; }
  static EventTarget any_label(std::string l) { return {Kind::any_label, std::move(l)}; }
  static EventTarget window(std::string l) { return {Kind::window, std::move(l)}; }
  static EventTarget webview(std::string l) { return {Kind::webview, std::move(l)}; }
  static EventTarget webview_window(std::string l) { return {Kind::webview_window, std::move(l)}; }

  bool has_label() const;
  bool operator==(const EventTarget&) const = default;
};

nlohmann::json to_json_value(const EventTarget& target);

// Reads a target from page JSON. On failure gives nothing and sets reason to a text that says
// what is wrong; members other than `kind` and `label` are ignored.
std::optional<EventTarget> event_target_from_json(const nlohmann::json& value, std::string& reason);

}  // namespace kestrav::bridge
