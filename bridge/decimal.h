#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrav::bridge {

// An unsigned 32-bit decimal number: optional "+", then one or more digits, nothing else.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace kestrav::bridge
