#pragma once
// The rule every event name obeys: only alphanumeric characters (Unicode letters and digits
// included) and "-", "/", ":", "_". The empty name obeys it.

#include <string_view>

namespace kestrav::bridge {

inline constexpr std::string_view kEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

bool is_valid_event_name(std::string_view name);

// Unicode's alphabetic or numeric (general categories Nd, Nl, No) classes.
bool is_alphanumeric(char32_t code_point);

}  // namespace kestrav::bridge
