#pragma once
// Strict UTF-8 decoding for texts the event channel must check character by character.

#include <optional>
#include <string_view>

namespace kestrav::bridge {

// Takes the first code point off text. Nothing when text does not start with a well-formed
// sequence (overlong forms, surrogates and values above U+10FFFF are not well-formed).
std::optional<char32_t> take_code_point(std::string_view& text);

bool is_valid_utf8(std::string_view text);

}  // namespace kestrav::bridge
