#include "bridge/events/window_events.h"

#include <exception>

#include "base/utf8.h"
#include "bridge/events/window_event_names.h"

namespace kestrav::bridge {

namespace {
namespace names = window_events;
using Made = Result<BuiltInEvent>;

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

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

Made drag_event(const DragHappening& drag) {
  return std::visit(
      Overloaded{
          [](const happening::DragEntered& d) {
            return paths_event(names::kDragEnter, d.paths, d.position);
          },
          [](const happening::DragMoved& d) -> Made {
            return BuiltInEvent{names::kDragOver, {{"position", position_json(d.position)}}};
          },
          [](const happening::Dropped& d) {
            return paths_event(names::kDragDrop, d.paths, d.position);
          },
          [](const happening::DragLeft&) -> Made {
            return BuiltInEvent{names::kDragLeave, nullptr};
          },
      },
      drag);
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

Result<BuiltInEvent> built_in_event(const WindowHappening& happening) {
  return std::visit(
      Overloaded{
          [](const happening::Resized& r) -> Made {
            return BuiltInEvent{names::kResize, {{"width", r.width}, {"height", r.height}}};
          },
          [](const happening::Moved& m) -> Made {
            return BuiltInEvent{names::kMove, {{"x", m.x}, {"y", m.y}}};
          },
          [](const happening::CloseRequested&) -> Made {
            return BuiltInEvent{names::kCloseRequested, nullptr};
          },
          [](const happening::Destroyed&) -> Made {
            return BuiltInEvent{names::kDestroyed, nullptr};
          },
          [](const happening::Focused&) -> Made {
            return BuiltInEvent{names::kFocus, nullptr};
          },
          [](const happening::Blurred&) -> Made {
            return BuiltInEvent{names::kBlur, nullptr};
          },
          [](const happening::ScaleChanged& s) -> Made {
            return BuiltInEvent{names::kScaleChange,
                                {{"scaleFactor", s.scale_factor},
                                 {"size", {{"width", s.width}, {"height", s.height}}}}};
          },
          [](const happening::ThemeChanged& t) -> Made {
            return BuiltInEvent{names::kThemeChanged, t.dark ? "dark" : "light"};
          },
          [](const DragHappening& d) -> Made { return drag_event(d); },
      },
      happening);
}

EmitOutcome emit_window_happening(EventChannel& channel, std::string_view window_label,
                                  bool holds_webview_of_same_label,
                                  const WindowHappening& happening) {
  Made made = built_in_event(happening);
  if (!made) {
    return {false, made.error()};
  }
  const BuiltInEvent& event = *made;
  // Decided before the event goes out, so that a listener added by this very event cannot
  // change the outcome.
  const bool prevent_close = std::holds_alternative<happening::CloseRequested>(happening) &&
                             channel.close_request_is_prevented(window_label);
  const bool drag = std::holds_alternative<DragHappening>(happening);
  const EmitSelection selection =
      drag && holds_webview_of_same_label
          ? EmitSelection::to(EventTarget::any_label(std::string(window_label)))
          : EmitSelection::to_window(std::string(window_label));
  EmitOutcome outcome = emit_guarded(channel, selection, event.name, event.payload);
  outcome.prevent_close = prevent_close;
  return outcome;
}

EmitOutcome emit_webview_drag(EventChannel& channel, std::string_view webview_label,
                              const DragHappening& happening) {
  Made made = drag_event(happening);
  if (!made) {
    return {false, made.error()};
  }
  const BuiltInEvent& event = *made;
  return emit_guarded(channel, EmitSelection::to_webview(std::string(webview_label)), event.name,
                      event.payload);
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
