#pragma once
// The event command family: "plugin:event|listen", "unlisten", "emit" and "emit_to".

#include <memory>

#include "bridge/command_family.h"
#include "bridge/events/event_channel.h"

namespace kestrav::bridge {

CommandFamily event_family(std::shared_ptr<EventChannel> channel);

}  // namespace kestrav::bridge
