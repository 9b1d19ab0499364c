// Structure-aware: JSON-like texts built from tokens, with brackets inside strings and escapes,
// nested to any depth. Whatever the text, a value that is accepted never nests deeper than the
// limit, and no text makes the parser build deep values first.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stop_token>
#include <string>

#include "bridge/json_text.h"

namespace {

using nlohmann::json;

int depth_of(const json& value) {
  if (!value.is_structured()) {
    return 0;
  }
  int deepest = 0;
  for (const auto& item : value) {
    deepest = std::max(deepest, depth_of(item));
  }
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::string text;
  while (data.remaining_bytes() > 0) {
    switch (data.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1: {
        // A run of openers, so that deep texts are cheap to reach.
        const int run = data.ConsumeIntegralInRange(1, 200);
        const bool object = data.ConsumeBool();
        for (int i = 0; i < run; ++i) {
          text += object ? "{\"k\":" : "[";
        }
        break;
      }
      case 2:
        text += std::string(data.ConsumeIntegralInRange(1, 200), ']');
        break;
      case 3:
        text += std::string(data.ConsumeIntegralInRange(1, 200), '}');
        break;
      case 4:
        text += "\"[{\\\"]}\"";  // brackets and an escaped quote inside a string
        break;
      case 5:
        text += ',';
        break;
      case 6:
        text += '1';
        break;
      case 7:
        text += "\"\\\\\"";  // an escaped backslash right before the closing quote
        break;
      default:
        text += data.ConsumeRandomLengthString(8);
        break;
    }
  }
  auto parsed = kestrav::bridge::parse_json_text(text);
  if (parsed && depth_of(*parsed) > kestrav::bridge::kMaxJsonDepth) {
    std::abort();
  }
  // The parse that can be stopped reads the same text the same way while no stop is asked for.
  std::stop_source never_stopped;
  auto stoppable = kestrav::bridge::parse_json_text(text, never_stopped.get_token());
  if (parsed.ok() != stoppable.ok() || parsed.error() != stoppable.error() ||
      (parsed && *parsed != *stoppable)) {
    std::abort();
  }
  return 0;
}
