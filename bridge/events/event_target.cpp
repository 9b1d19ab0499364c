#include "bridge/events/event_target.h"

#include <array>
#include <utility>

#include "bridge/input_head.h"

namespace kestrav::bridge {

namespace {
using Kind = EventTarget::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 6> kKindNames{{
    {Kind::any, "Any"},
    {Kind::any_label, "AnyLabel"},
    {Kind::app, "App"},
    {Kind::window, "Window"},
    {Kind::webview, "Webview"},
    {Kind::webview_window, "WebviewWindow"},
}};

std::string_view kind_name(Kind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) {
      return name;
    }
  }
  return {};
}

std::optional<Kind> kind_from_name(std::string_view name) {
  for (const auto& [kind, n] : kKindNames) {
    if (n == name) {
      return kind;
    }
  }
  return std::nullopt;
}
}  // namespace

bool EventTarget::has_label() const {
  return kind != Kind::any && kind != Kind::app;
}

nlohmann::json to_json_value(const EventTarget& target) {
  nlohmann::json value{{"kind", kind_name(target.kind)}};
  if (target.has_label()) {
    value["label"] = target.label;
  }
  return value;
}

std::optional<EventTarget> event_target_from_json(const nlohmann::json& value,
                                                  std::string& reason) {
  if (!value.is_object()) {
    reason = std::string("expected an event target object, got ") + value.type_name();
    return std::nullopt;
  }
  auto kind_member = value.find("kind");
  if (kind_member == value.end()) {
    reason = "missing field `kind`";
    return std::nullopt;
  }
  std::optional<Kind> kind;
  if (kind_member->is_string()) {
    kind = kind_from_name(kind_member->get_ref<const std::string&>());
  }
  if (!kind) {
    const std::string shown = kind_member->is_string()
                                  ? input_head(kind_member->get_ref<const std::string&>())
                                  : kind_member->type_name();
    reason = "unknown event target kind `" + shown +
             "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`";
    return std::nullopt;
  }
  EventTarget target{*kind, {}};
  if (!target.has_label()) {
    return target;
  }
  auto label = value.find("label");
  if (label == value.end()) {
    reason = "missing field `label`";
    return std::nullopt;
  }
  if (!label->is_string()) {
    reason =
        std::string("invalid type for field `label`: expected a string, got ") + label->type_name();
    return std::nullopt;
  }
  target.label = label->get<std::string>();
  return target;
}

}  // namespace kestrav::bridge
