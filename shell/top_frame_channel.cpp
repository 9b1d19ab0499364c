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
                                       const ForwarderBounds& bounds) {
  const std::string object(handler);
  return ";((send, limit, head, piece) => {\n  document.addEventListener('" +
         std::string(event_type) +
         "', (event) => {\n"
         "    const s = event.detail;\n"
         "    if (typeof s !== 'string') return;\n"
         "    if (s.length > limit) {\n"
         "      send({head: s.slice(0, head)});\n"
         "    } else if (s.length <= piece) {\n"
         "      send(s);\n"
         "    } else {\n"
         "      const pieces = [];\n"
         "      for (let at = 0; at < s.length;) {\n"
         "        let end = Math.min(at + piece, s.length);\n"
         "        const last = s.charCodeAt(end - 1);\n"
         "        if (end < s.length && last >= 0xD800 && last <= 0xDBFF) end--;\n"
         "        pieces.push(s.slice(at, end));\n"
         "        at = end;\n"
         "      }\n"
         "      send(pieces);\n"
         "    }\n"
         "  });\n})(" +
         object + ".postMessage.bind(" + object + "), " + std::to_string(bounds.limit) + ", " +
         std::to_string(bounds.head) + ", " + std::to_string(bounds.piece) + ")";
}

}  // namespace kestrav::platform
