#pragma once
// A host message as a backend hands it to the bridge.

#include "base/shared_text.h"

namespace kestrav::bridge {

// One known to be larger than kMaxJsonText (bridge/input_limits.h) is not copied whole: `text` is
// then its head, kHostMessageHead characters, and `cut` is set.
struct HostMessage {
  SharedText text;
  bool cut = false;
};

}  // namespace kestrav::bridge
