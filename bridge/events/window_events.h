#pragma once
// The events the shell emits when its window and web-view layers report something, with their
// payloads and the form each is emitted in.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/events/event_channel.h"
#include "bridge/events/window_event.h"

namespace kestrav::bridge {

inline constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

struct BuiltInEvent {
  std::string_view name;
  nlohmann::json payload;
};

// Name and payload of the event for a window's notification, or the text of why it cannot be
// made.
Result<BuiltInEvent> built_in_event(const WindowEvent& event);

struct EmitOutcome {
  // A close request that a page has claimed: the window must stay open.
  bool prevent_close = false;
  // Why nothing was emitted.
  std::optional<std::string> error;
};

// A notification of the window's. Each window holds the web view of its own label, so drag
// events go to every listener of the label; the others go to the window's listeners.
EmitOutcome emit_window_event(EventChannel& channel, std::string_view window_label,
                              const WindowEvent& event);

// The user asked to close the window; `prevent_close` tells whether a page claimed the request.
EmitOutcome emit_close_requested(EventChannel& channel, std::string_view window_label);

EmitOutcome emit_window_created(EventChannel& channel, std::string_view window_label);
EmitOutcome emit_webview_created(EventChannel& channel, std::string_view webview_label);

}  // namespace kestrav::bridge
