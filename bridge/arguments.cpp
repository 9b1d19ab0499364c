#include "bridge/arguments.h"

#include "bridge/decimal.h"

namespace kestrav::bridge {

namespace {
constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
}

ArgumentRead<const nlohmann::json*> Arguments::lookup(std::string_view key, bool required) const {
  using Read = ArgumentRead<const nlohmann::json*>;
  const auto* json = std::get_if<nlohmann::json>(&body_);
  if (json == nullptr) {
    return Read::failure("command " + std::string(command_) + " expected a value for key " +
                         std::string(key) + " but the IPC call used a bytes payload");
  }
  if (json->is_object()) {
    auto found = json->find(key);
    if (found != json->end() && (required || !found->is_null())) {
      return Read::value(&*found);
    }
  }
  if (required) {
    return Read::failure("command " + std::string(command_) + " missing required key " +
                         std::string(key));
  }
  return Read::value(nullptr);
}

ArgumentRead<const nlohmann::json*> Arguments::required(std::string_view key) const {
  return lookup(key, true);
}

ArgumentRead<const nlohmann::json*> Arguments::optional(std::string_view key) const {
  return lookup(key, false);
}

ArgumentRead<std::uint32_t> Arguments::channel(std::string_view key) const {
  auto read = required(key);
  if (!read.ok()) {
    return ArgumentRead<std::uint32_t>::failure(read.error());
  }
  auto parsed = parse_channel_value(*read.get());
  if (auto* reason = std::get_if<std::string>(&parsed)) {
    return ArgumentRead<std::uint32_t>::failure(invalid(key, *reason));
  }
  return ArgumentRead<std::uint32_t>::value(std::get<std::uint32_t>(parsed));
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

std::variant<std::uint32_t, std::string> parse_channel_value(const nlohmann::json& value) {
  if (!value.is_string()) {
    return "invalid channel value `" +
           value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "`, expected a string in the `__CHANNEL__:ID` format";
  }
  std::string_view text = value.get_ref<const std::string&>();
  if (!text.starts_with(kChannelPrefix)) {
    return std::string("invalid channel string");
  }
  if (auto id = parse_u32_decimal(text.substr(kChannelPrefix.size()))) {
    return *id;
  }
  return std::string("invalid channel ID");
}

}  // namespace kestrav::bridge
