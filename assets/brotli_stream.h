#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrav::assets {

// Decompresses a whole Brotli stream. Nothing when the stream is invalid, truncated or followed by
// further bytes.
std::optional<std::string> decompress_brotli(std::span<const std::uint8_t> compressed);

}  // namespace kestrav::assets
