#include "assets/embedded_assets.h"

#include <algorithm>

#include "assets/brotli_stream.h"

namespace kestrav::assets {

namespace {
const EmbeddedAsset* find(std::span<const EmbeddedAsset> assets, std::string_view key) {
  auto found = std::find_if(assets.begin(), assets.end(),
                            [&](const EmbeddedAsset& asset) { return asset.key == key; });
  return found == assets.end() ? nullptr : &*found;
}
}  // namespace

std::optional<std::string> EmbeddedAssets::get(std::string_view key) const {
  const EmbeddedAsset* asset = find(assets, key);
  if (!asset)
    return std::nullopt;
  return decompress_brotli(asset->compressed);
}

CspHashes EmbeddedAssets::csp_hashes(std::string_view key) const {
  const EmbeddedAsset* asset = find(assets, key);
  return {global_hashes, asset ? asset->document_hashes : std::span<const CspHash>{}};
}

}  // namespace kestrav::assets
