#pragma once
// Page script texts the event channel evaluates in web views, and the page-global names they use.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrav::bridge {

// The page's event emit function and its listener table, both globals on `window`.
inline constexpr std::string_view kEmitFunctionName = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view kListenerTableName = "__internal_unstable_listeners_object_id__";

// Calls the emit function, when the page has one, with {event, payload} and the listener ids.
// The event name must obey the event name rule: it is written between single quotes.
std::string emit_snippet(std::string_view event, std::string_view payload_json,
                         std::span<const std::uint32_t> ids);

// Records a listener in the page's listener table, creating the table and the event's entry
// when they are absent. target_json is the event target's JSON text.
std::string listen_snippet(std::string_view event, std::string_view target_json,
                           std::uint32_t handler_id, std::uint32_t event_id);

// Unregisters the callback of the listener record stored under the event id. Both arguments
// are page expressions, for example the parameters of the page function that runs it.
std::string unlisten_snippet(std::string_view event_expression,
                             std::string_view event_id_expression);

}  // namespace kestrav::bridge
