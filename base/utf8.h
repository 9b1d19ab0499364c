#pragma once
// UTF-8 decoding: strict for texts that must be checked character by character, lossy (as the
// WHATWG UTF-8 decoder) for texts read on whatever bytes arrive.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrav {

// Takes the first code point off text. Nothing, and text unchanged, when text does not start
// with a well-formed sequence (overlong forms, surrogates and values above U+10FFFF are not
// well-formed).
std::optional<char32_t> take_code_point(std::string_view& text);

bool is_valid_utf8(std::string_view text);

// Replaces each maximal invalid UTF-8 subsequence with U+FFFD, as the WHATWG UTF-8 decoder does.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kestrav
