#include "bridge/events/window_events.h"

#include <exception>

#include "base/overloaded.h"
#include "base/utf8.h"
#include "bridge/events/window_event_names.h"

namespace kestrav::bridge {

namespace {
namespace names = window_events;
namespace seen = window_event;
using Made = Result<BuiltInEvent>;

nlohmann::json position_json(const DragPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

// The payload of an event that carries dropped paths; paths that are not UTF-8 stop the event.
Made paths_event(std::string_view name, const std::vector<std::string>& paths,
                 const DragPosition& position) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& path : paths) {
    if (!is_valid_utf8(path)) {
      return Failure{std::string(kInvalidPathText)};
    }
    list.push_back(path);
  }
  return BuiltInEvent{name, {{"paths", std::move(list)}, {"position", position_json(position)}}};
}

bool is_drag(const WindowEvent& event) {
  return std::holds_alternative<seen::DragEntered>(event) ||
         std::holds_alternative<seen::DragOver>(event) ||
         std::holds_alternative<seen::DragDropped>(event) ||
         std::holds_alternative<seen::DragLeft>(event);
}

EmitOutcome emit_guarded(EventChannel& channel, const EmitSelection& selection,
                         std::string_view name, const nlohmann::json& payload) {
  try {
    channel.emit_selected(selection, name, payload);
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
  return {};
}
}  // namespace

Result<BuiltInEvent> built_in_event(const WindowEvent& event) {
  return std::visit(
      Overloaded{
          [](const seen::Resized& r) -> Made {
            return BuiltInEvent{names::kResize,
                                {{"width", r.size.width}, {"height", r.size.height}}};
          },
          [](const seen::Moved& m) -> Made {
            return BuiltInEvent{names::kMove, {{"x", m.position.x}, {"y", m.position.y}}};
          },
          [](const seen::Focused&) -> Made {
            return BuiltInEvent{names::kFocus, nullptr};
          },
          [](const seen::Blurred&) -> Made {
            return BuiltInEvent{names::kBlur, nullptr};
          },
          [](const seen::ScaleChanged& s) -> Made {
            return BuiltInEvent{
                names::kScaleChange,
                {{"scaleFactor", s.scale_factor},
                 {"size", {{"width", s.inner_size.width}, {"height", s.inner_size.height}}}}};
          },
          [](const seen::ThemeChanged& t) -> Made {
            return BuiltInEvent{names::kThemeChanged, t.theme == Theme::dark ? "dark" : "light"};
          },
          [](const seen::Destroyed&) -> Made {
            return BuiltInEvent{names::kDestroyed, nullptr};
          },
          [](const seen::DragEntered& d) {
            return paths_event(names::kDragEnter, d.paths, d.position);
          },
          [](const seen::DragOver& d) -> Made {
            return BuiltInEvent{names::kDragOver, {{"position", position_json(d.position)}}};
          },
          [](const seen::DragDropped& d) {
            return paths_event(names::kDragDrop, d.paths, d.position);
          },
          [](const seen::DragLeft&) -> Made {
            return BuiltInEvent{names::kDragLeave, nullptr};
          },
      },
      event);
}

EmitOutcome emit_window_event(EventChannel& channel, std::string_view window_label,
                              const WindowEvent& event) {
  Made made = built_in_event(event);
  if (!made) {
    return {false, made.error()};
  }
  const EmitSelection selection =
      is_drag(event) ? EmitSelection::to(EventTarget::any_label(std::string(window_label)))
                     : EmitSelection::to_window(std::string(window_label));
  return emit_guarded(channel, selection, made->name, made->payload);
}

EmitOutcome emit_close_requested(EventChannel& channel, std::string_view window_label) {
  // Decided before the event goes out, so that a listener added by this very event cannot
  // change the outcome.
  const bool prevent_close = channel.close_request_is_prevented(window_label);
  EmitOutcome outcome = emit_guarded(channel, EmitSelection::to_window(std::string(window_label)),
                                     names::kCloseRequested, nullptr);
  outcome.prevent_close = prevent_close;
  return outcome;
}

EmitOutcome emit_window_created(EventChannel& channel, std::string_view window_label) {
  return emit_guarded(channel, EmitSelection::all(), names::kWindowCreated,
                      {{"label", window_label}});
}

EmitOutcome emit_webview_created(EventChannel& channel, std::string_view webview_label) {
  return emit_guarded(channel, EmitSelection::all(), names::kWebviewCreated,
                      {{"label", webview_label}});
}

}  // namespace kestrav::bridge
