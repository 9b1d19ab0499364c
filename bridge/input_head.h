#pragma once
// What a failure text quotes of the page's input: enough to recognise it, never the whole of a
// text that may be megabytes long and is echoed back into the page as a script.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrav::bridge {

inline constexpr std::size_t kInputHead = 40;

// The input when it has at most kInputHead bytes; else its first bytes, never ending inside a
// UTF-8 sequence, and "...".
std::string input_head(std::string_view input);

}  // namespace kestrav::bridge
