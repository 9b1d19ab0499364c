#pragma once
// What the event channel makes of the backend's window notifications.

#include "bridge/events/window_events.h"
#include "shell/platform.h"

namespace kestrav {

bridge::WindowHappening window_happening(const platform::WindowEvent& event);

}  // namespace kestrav
