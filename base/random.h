#pragma once
#include <cstdint>
#include <span>

namespace kestrav {

// Fills the buffer from the operating system's cryptographic random source.
// Throws std::system_error when the source fails.
void fill_random(std::span<std::uint8_t> out);

std::uint64_t random_u64();

}  // namespace kestrav
