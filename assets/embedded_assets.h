#pragma once
// The embedded asset set: a constant table generated at build time and referenced in place.

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrav::assets {

enum class CspHashKind { script, style };

// One CSP source such as "'sha256-...'" for an inline script or style element.
struct CspHash {
  CspHashKind kind;
  std::string_view source;
};

struct EmbeddedAsset {
  std::string_view key;                      // "/index.html"
  std::span<const std::uint8_t> compressed;  // Brotli stream
  std::span<const CspHash> document_hashes;  // hashes of the document's inline elements
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> assets;
  std::span<const CspHash> global_hashes;
};

}  // namespace kestrav::assets
