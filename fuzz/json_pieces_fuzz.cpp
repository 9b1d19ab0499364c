// A text read in pieces fails exactly as the whole text does, read through or built, wherever the
// pieces split it. The first bytes choose the piece sizes; each piece lives in one buffer that the
// next overwrites.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/json_chunks.h"
#include "bridge/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace kestrav;
  FuzzedDataProvider data(bytes, size);
  std::vector<std::size_t> sizes(data.ConsumeIntegralInRange(1, 4));
  for (auto& piece : sizes) {
    piece = data.ConsumeIntegralInRange<std::size_t>(1, 64);
  }
  const std::string text = data.ConsumeRemainingBytesAsString();

  bridge::JsonEvents passed_over;
  const auto whole = bridge::read_json_events(text, passed_over);

  std::string buffer;
  std::size_t at = 0;
  std::size_t turn = 0;
  const auto pieces = bridge::check_json_pieces([&]() -> Result<std::string_view> {
    std::fill(buffer.begin(), buffer.end(), '\0');
    buffer = text.substr(at, sizes[turn++ % sizes.size()]);
    at += buffer.size();
    return std::string_view(buffer);
  });
  const auto built = bridge::parse_json_text(text);
  if (pieces != whole || at != text.size() || built.ok() != !whole ||
      (whole && built.error() != *whole)) {
    std::abort();
  }
  return 0;
}
