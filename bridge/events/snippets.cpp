#include "bridge/events/snippets.h"

namespace kestrav::bridge {

namespace {
std::string table_expression() {
  std::string text = "window['";
  text += kListenerTableName;
  text += "']";
  return text;
}
}  // namespace

std::string emit_snippet(std::string_view event, std::string_view payload_json,
                         std::span<const std::uint32_t> ids) {
  std::string id_list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) {
      id_list += ',';
    }
    id_list += std::to_string(ids[i]);
  }
  id_list += ']';

  std::string text = "(function () { const fn = window['";
  text += kEmitFunctionName;
  text += "']; fn && fn({event: '";
  text += event;
  text += "', payload: ";
  text += payload_json;
  text += "}, ";
  text += id_list;
  text += ") })()";
  return text;
}

std::string listen_snippet(std::string_view event, std::string_view target_json,
                           std::uint32_t handler_id, std::uint32_t event_id) {
  const std::string table = table_expression();
  std::string listeners = table + "['";
  listeners += event;
  listeners += "']";

  std::string text = "(function () { if (" + table + " === undefined) { ";
  text += "Object.defineProperty(window, '";
  text += kListenerTableName;
  text += "', { value: Object.create(null) }) } if (" + listeners + " === undefined) { ";
  text += "Object.defineProperty(" + table + ", '";
  text += event;
  text += "', { value: Object.create(null) }) } ";
  text += "Object.defineProperty(" + listeners + ", '" + std::to_string(event_id) + "', ";
  text += "{ value: { target: ";
  text += target_json;
  text += ", handlerId: " + std::to_string(handler_id) + " }, configurable: true }) })()";
  return text;
}

std::string unlisten_snippet(std::string_view event_expression,
                             std::string_view event_id_expression) {
  std::string text = "(function () { const listeners = (" + table_expression() + " || {})[";
  text += event_expression;
  text += "]; const record = listeners && listeners[";
  text += event_id_expression;
  text +=
      "]; if (record) { window.__KESTRAV_INTERNALS__.unregisterCallback(record.handlerId) } "
      "})()";
  return text;
}

}  // namespace kestrav::bridge
