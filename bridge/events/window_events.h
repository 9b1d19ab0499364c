#pragma once
// The events the shell emits when its window and web-view layers report something, with their
// payloads and the form each is emitted in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/events/event_channel.h"

namespace kestrav::bridge {

// Physical pixels.
struct DragPosition {
  double x = 0;
  double y = 0;
};

namespace happening {
struct Resized {
  std::uint32_t width;
  std::uint32_t height;
};
struct Moved {
  std::int32_t x;
  std::int32_t y;
};
struct CloseRequested {};
struct Destroyed {};
struct Focused {};
struct Blurred {};
struct ScaleChanged {
  double scale_factor;
  // The inner size at the new scale, physical pixels.
  std::uint32_t width;
  std::uint32_t height;
};
struct ThemeChanged {
  bool dark;
};
// Paths are the platform's bytes as reported; a path that is not UTF-8 stops the event.
struct DragEntered {
  std::vector<std::string> paths;
  DragPosition position;
};
struct DragMoved {
  DragPosition position;
};
struct Dropped {
  std::vector<std::string> paths;
  DragPosition position;
};
struct DragLeft {};
}  // namespace happening

using DragHappening = std::variant<happening::DragEntered, happening::DragMoved, happening::Dropped,
                                   happening::DragLeft>;
using WindowHappening =
    std::variant<happening::Resized, happening::Moved, happening::CloseRequested,
                 happening::Destroyed, happening::Focused, happening::Blurred,
                 happening::ScaleChanged, happening::ThemeChanged, DragHappening>;

inline constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

struct BuiltInEvent {
  std::string_view name;
  nlohmann::json payload;
};

// Name and payload of the event for a happening, or the text of why it cannot be made.
Result<BuiltInEvent> built_in_event(const WindowHappening& happening);

struct EmitOutcome {
  // A close request that a page has claimed: the window must stay open.
  bool prevent_close = false;
  // Why nothing was emitted.
  std::optional<std::string> error;
};

// A happening the window layer reports for a window. Drag events go to every listener of the
// label when the window holds a web view of the same label, else to the window.
EmitOutcome emit_window_happening(EventChannel& channel, std::string_view window_label,
                                  bool holds_webview_of_same_label,
                                  const WindowHappening& happening);

// A drag the web-view layer reports for a web view.
EmitOutcome emit_webview_drag(EventChannel& channel, std::string_view webview_label,
                              const DragHappening& happening);

EmitOutcome emit_window_created(EventChannel& channel, std::string_view window_label);
EmitOutcome emit_webview_created(EventChannel& channel, std::string_view webview_label);

}  // namespace kestrav::bridge
