#pragma once
// Reading a command's arguments from the request body by key, with the failure texts the page
// receives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/invoke.h"

namespace kestrav::bridge {

// A read argument, or the text that fails the request.
template <typename T>
class ArgumentRead {
 public:
  static ArgumentRead value(T v) { return ArgumentRead(std::in_place_index<0>, std::move(v)); }
  static ArgumentRead failure(std::string text) {
    return ArgumentRead(std::in_place_index<1>, std::move(text));
  }

  bool ok() const { return state_.index() == 0; }
  const T& get() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I, typename V>
  ArgumentRead(std::in_place_index_t<I> tag, V&& v) : state_(tag, std::forward<V>(v)) {}

  std::variant<T, std::string> state_;
};

class Arguments {
 public:
  Arguments(std::string_view command, const InvokeBody& body) : command_(command), body_(body) {}

  // The value under key; absent is a failure.
  ArgumentRead<const nlohmann::json*> required(std::string_view key) const;
  // The value under key, or nullptr when it is absent or null.
  ArgumentRead<const nlohmann::json*> optional(std::string_view key) const;
  // A channel argument, "__CHANNEL__:" and a callback id; gives the callback id.
  ArgumentRead<std::uint32_t> channel(std::string_view key) const;

  // "invalid args `<key>` for command `<command>`: <reason>"
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  ArgumentRead<const nlohmann::json*> lookup(std::string_view key, bool required) const;

  std::string_view command_;
  const InvokeBody& body_;
};

// The reason a channel argument is refused, or the callback id it names.
std::variant<std::uint32_t, std::string> parse_channel_value(const nlohmann::json& value);

}  // namespace kestrav::bridge
