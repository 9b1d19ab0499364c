#pragma once
// The Windows API counts text and buffers in int: a longer one would be cut short, so it is
// refused instead.

#include <cstddef>
#include <optional>

namespace kestrav {

// The length as the API's int, or nothing from 2^31 (2 GiB of bytes, 4 GiB of UTF-16) on.
std::optional<int> api_length(std::size_t length);

}  // namespace kestrav
