#pragma once
// A host message as a backend hands it to the bridge.

#include <string>
#include <string_view>

#include "base/shared_text.h"

namespace kestrav::bridge {

// One known to be larger than kMaxJsonText (bridge/input_limits.h) is not copied whole: `text` is
// then its head, at most kHostMessageHead bytes, and `cut` is set. One the transport has no room
// to parse (Transport::room_for_host_message) is not read out of the engine: `text` is then its
// head, and `unread` is set.
struct HostMessage {
  SharedText text;
  bool cut = false;
  bool unread = false;
};

// A text that a backend reads out of its engine in pieces, so that the engine's conversion
// buffers stay the size of a piece rather than of the text. Gathered up to kMaxJsonText bytes:
// past the bound the rest is not copied, and the message is cut.
class HostMessagePieces {
 public:
  // False once the text is past the bound: later pieces are not wanted.
  bool add(std::string_view piece);
  HostMessage take() &&;

 private:
  std::string text_;
  bool cut_ = false;
};

}  // namespace kestrav::bridge
