#pragma once
// Host messages on an engine that names no sending frame: every frame can reach the channel, so
// only the top frame's sender gets a per-web-view secret to put before each message. A message
// without it came from another frame and is never taken for the top document's.

#include <optional>
#include <string>
#include <string_view>

namespace kestrav::platform {

// 32 hexadecimal digits from the operating system's random source.
std::string make_top_frame_secret();

// The top frame's bridge script: `bridge_script`, which posts through a function named `post`,
// run where `post` puts the secret before each text and hands it to the engine's message handler
// object `handler`, whose function is taken before any page script can replace it. The secret
// shows in the source text of no function the page can reach.
std::string top_frame_script(std::string_view bridge_script, std::string_view handler,
                             std::string_view secret);

// The message without the secret, or nothing when it lacks it.
std::optional<std::string_view> top_frame_message(std::string_view message,
                                                  std::string_view secret);

}  // namespace kestrav::platform
