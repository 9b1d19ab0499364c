#include "bridge/invoke.h"

namespace kestrav::bridge {

const nlohmann::json* json_body(InvokeBody& body) {
  if (const auto* text = std::get_if<JsonText>(&body)) {
    // Checked when the request was read, so it parses.
    body = nlohmann::json::parse(text->view());
  }
  return std::get_if<nlohmann::json>(&body);
}

}  // namespace kestrav::bridge
