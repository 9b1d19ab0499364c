#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace kestrav {

// Z85 (ZeroMQ RFC 32): every 4 bytes, read big-endian, become 5 characters.
// The input length must be a multiple of 4; anything else throws std::invalid_argument.
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace kestrav
