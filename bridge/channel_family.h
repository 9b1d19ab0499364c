#pragma once
// The internal family through which pages fetch results held in the channel data queue.

#include <memory>

#include "bridge/channel_data_queue.h"
#include "bridge/command_family.h"

namespace kestrav::bridge {

CommandFamily channel_family(std::shared_ptr<ChannelDataQueue> data_queue);

}  // namespace kestrav::bridge
