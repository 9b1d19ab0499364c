#pragma once
// The embedded asset set: a constant table generated at build time and referenced in place.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// The hash sources that belong to one document: those of every document first, then its own.
struct CspHashes {
  std::span<const CspHash> global;
  std::span<const CspHash> document;
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> assets;
  std::span<const CspHash> global_hashes;

  // The asset's bytes, decompressed anew on every call. Nothing when the key is absent or its
  // stream does not decompress.
  std::optional<std::string> get(std::string_view key) const;

  CspHashes csp_hashes(std::string_view key) const;
};

}  // namespace kestrav::assets
