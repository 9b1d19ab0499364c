#pragma once
// The message form: one JSON text a page sends over the host-message channel.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/http.h"
#include "base/result.h"

namespace kestrav::bridge {

struct InvokeMessage {
  std::string command_key;
  std::uint32_t callback_id = 0;
  std::uint32_t error_id = 0;
  nlohmann::json payload;
  http::Headers headers;
  bool custom_protocol_ipc_blocked = false;
  std::string invoke_key;
};

// The message, or a failure text that names the member at fault.
Result<InvokeMessage> parse_invoke_message(std::string_view text, std::stop_token stop = {});

// The `error` member of a message that cannot be read, found without building the message: only
// its first few kilobytes are looked at, where the page's own bridge puts that member.
std::optional<std::uint32_t> find_error_id(std::string_view text);

}  // namespace kestrav::bridge
