#include "bridge/invoke.h"

#include <utility>

#include "bridge/json_text.h"

namespace kestrav::bridge {

const nlohmann::json* json_body(InvokeBody& body) {
  if (const auto* text = std::get_if<JsonText>(&body)) {
    // Checked when the request was read, so it parses.
    if (auto value = parse_json_text(text->view())) {
      body = std::move(*value);
    }
  }
  return std::get_if<nlohmann::json>(&body);
}

}  // namespace kestrav::bridge
