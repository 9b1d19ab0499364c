#pragma once
// Parsing JSON texts from pages.

#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace kestrav::bridge {

// Deeper nesting is refused: copying, comparing or writing such a value recurses once per level.
inline constexpr int kMaxJsonDepth = 128;

// The value, or a failure text naming line and column. A stop request ends the parse within a
// few kilobytes of text, with a failure.
Result<nlohmann::json> parse_json_text(std::string_view text, std::stop_token stop = {});

// An exception's text without the library's "[json.exception...] " tag.
std::string json_error_text(const nlohmann::json::exception& error);

}  // namespace kestrav::bridge
