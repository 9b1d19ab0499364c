#pragma once
// Builds asset tables at run time for tests: keys with contents, compressed as the build step does.

#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_assets.h"

namespace kestrav::assets::testing {

inline std::vector<std::uint8_t> compress(std::string_view data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, 22, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data());
  out.resize(size);
  return out;
}

class TestAssets {
 public:
  TestAssets& add(std::string key, std::string_view content, std::vector<CspHash> hashes = {}) {
    return add_compressed(std::move(key), compress(content), std::move(hashes));
  }
  TestAssets& add_compressed(std::string key, std::vector<std::uint8_t> bytes,
                             std::vector<CspHash> hashes = {}) {
    keys_.push_back(std::move(key));
    bytes_.push_back(std::move(bytes));
    hashes_.push_back(std::move(hashes));
    entries_.push_back({keys_.back(), bytes_.back(), hashes_.back()});
    return *this;
  }
  TestAssets& global(std::vector<CspHash> hashes) {
    global_ = std::move(hashes);
    return *this;
  }
  EmbeddedAssets table() const { return {entries_, global_}; }

 private:
  // Deques keep every element in place while more are added.
  std::deque<std::string> keys_;
  std::deque<std::vector<std::uint8_t>> bytes_;
  std::deque<std::vector<CspHash>> hashes_;
  std::vector<EmbeddedAsset> entries_;
  std::vector<CspHash> global_;
};

}  // namespace kestrav::assets::testing
