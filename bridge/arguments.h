#pragma once
// Reading a command's arguments from the request body by key, with the failure texts the page
// receives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/invoke.h"

namespace kestrav::bridge {

// The body's value is built on the first lookup.
class Arguments {
 public:
  Arguments(std::string_view command, InvokeBody& body) : command_(command), body_(body) {}

  // The value under key; absent is a failure.
  Result<const nlohmann::json*> required(std::string_view key) const;
  // The value under key, or nullptr when it is absent or null.
  Result<const nlohmann::json*> optional(std::string_view key) const;
  // A channel argument, "__CHANNEL__:" and a callback id; gives the callback id.
  Result<std::uint32_t> channel(std::string_view key) const;

  // "invalid args `<key>` for command `<command>`: <reason>"
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  Result<const nlohmann::json*> lookup(std::string_view key, bool required) const;

  std::string_view command_;
  InvokeBody& body_;
};

// The callback id a channel argument names, or the reason it is refused.
Result<std::uint32_t> parse_channel_value(const nlohmann::json& value);

}  // namespace kestrav::bridge
