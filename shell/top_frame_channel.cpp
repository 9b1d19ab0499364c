#include "shell/top_frame_channel.h"

#include <cstdio>

#include "base/random.h"

namespace kestrav::platform {

std::string make_message_event_type() {
  char text[41];
  std::snprintf(text, sizeof text, "kestrav-%016llx%016llx",
                static_cast<unsigned long long>(random_u64()),
                static_cast<unsigned long long>(random_u64()));
  return text;
}

std::string page_sender_script(std::string_view bridge_script, std::string_view event_type) {
  // The event's options have no prototype: reading the members they lack must not reach getters
  // a page could put on Object.prototype, which would see the text.
  return ";((post) => {\n" + std::string(bridge_script) +
         "\n})(((dispatch, Message, type) => (s) => {\n"
         "  dispatch(new Message(type, {__proto__: null, detail: s}));\n"
         "})(EventTarget.prototype.dispatchEvent.bind(document), CustomEvent, '" +
         std::string(event_type) + "'))";
}

std::string top_frame_forwarder_script(std::string_view handler, std::string_view event_type,
                                       std::size_t limit, std::size_t head) {
  const std::string object(handler);
  return ";((send, limit, head) => {\n  document.addEventListener('" + std::string(event_type) +
         "', (event) => {\n"
         "    const s = event.detail;\n"
         "    if (typeof s === 'string') send(s.length > limit ? [s.slice(0, head)] : s);\n"
         "  });\n})(" +
         object + ".postMessage.bind(" + object + "), " + std::to_string(limit) + ", " +
         std::to_string(head) + ")";
}

}  // namespace kestrav::platform
