#include "assets/brotli_stream.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace kestrav::assets {

namespace {
constexpr std::size_t kBufferSize = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
}  // namespace

std::optional<std::string> decompress_brotli(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;
  std::string result;
  result.reserve(compressed.size());
  std::array<std::uint8_t, kBufferSize> output;
  std::size_t offset = 0;
  // Input goes in through windows of at most one buffer's size, as a reader would deliver it.
  std::size_t available_in = 0;
  const std::uint8_t* next_in = nullptr;
  for (;;) {
    if (available_in == 0 && offset < compressed.size()) {
      next_in = compressed.data() + offset;
      available_in = std::min(kBufferSize, compressed.size() - offset);
      offset += available_in;
    }
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    BrotliDecoderResult status = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    result.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
    switch (status) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0 || offset != compressed.size())
          return std::nullopt;
        return result;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (offset == compressed.size())
          return std::nullopt;
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace kestrav::assets
