#include "bridge/arguments.h"

#include "bridge/decimal.h"
#include "bridge/input_head.h"

namespace kestrav::bridge {

namespace {
constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
}

Result<const nlohmann::json*> Arguments::lookup(std::string_view key, bool required) const {
  const nlohmann::json* json = json_body(body_);
  if (json == nullptr) {
    return Failure{"command " + std::string(command_) + " expected a value for key " +
                   std::string(key) + " but the IPC call used a bytes payload"};
  }
  if (json->is_object()) {
    auto found = json->find(key);
    if (found != json->end() && (required || !found->is_null())) {
      return &*found;
    }
  }
  if (required) {
    return Failure{"command " + std::string(command_) + " missing required key " +
                   std::string(key)};
  }
  return nullptr;
}

Result<const nlohmann::json*> Arguments::required(std::string_view key) const {
  return lookup(key, true);
}

Result<const nlohmann::json*> Arguments::optional(std::string_view key) const {
  return lookup(key, false);
}

Result<std::uint32_t> Arguments::channel(std::string_view key) const {
  auto read = required(key);
  if (!read.ok()) {
    return Failure{read.error()};
  }
  auto parsed = parse_channel_value(**read);
  if (!parsed) {
    return Failure{invalid(key, parsed.error())};
  }
  return *parsed;
}

std::string Arguments::invalid(std::string_view key, std::string_view reason) const {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command_;
  out += "`: ";
  out += reason;
  return out;
}

Result<std::uint32_t> parse_channel_value(const nlohmann::json& value) {
  if (!value.is_string()) {
    return Failure{
        "invalid channel value `" +
        input_head(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
        "`, expected a string in the `__CHANNEL__:ID` format"};
  }
  std::string_view text = value.get_ref<const std::string&>();
  if (!text.starts_with(kChannelPrefix)) {
    return Failure{"invalid channel string"};
  }
  if (auto id = parse_u32_decimal(text.substr(kChannelPrefix.size()))) {
    return *id;
  }
  return Failure{"invalid channel ID"};
}

}  // namespace kestrav::bridge
