#include "bridge/events/event_family_script.h"

#include "bridge/events/snippets.h"
#include "bridge/scripts/script_sources.h"
#include "bridge/scripts/template.h"

namespace kestrav::bridge {

std::string event_family_script() {
  return Template(script_sources::event_family)
      .raw("unregister_listener_function",
           "(event, eventId) => " + unlisten_snippet("event", "eventId"))
      .render();
}

}  // namespace kestrav::bridge
