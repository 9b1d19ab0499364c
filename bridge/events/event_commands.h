#pragma once
// The event command family: "plugin:event|listen", "unlisten", "emit" and "emit_to".

#include <memory>

#include "bridge/command_family.h"
#include "bridge/events/event_channel.h"
#include "bridge/transport.h"

namespace kestrav::bridge {

CommandFamily event_family(std::shared_ptr<EventChannel> channel);

// Evaluations of the event channel reach the web view of that label, when it still exists.
EventChannel::ScriptSink script_sink(WebViewLookup find_webview);

}  // namespace kestrav::bridge
