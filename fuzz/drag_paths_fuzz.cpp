// Dropped path lists as the platform reports them: raw bytes. Either the event is refused for a
// path that is not UTF-8, or its payload carries every path unchanged.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/events/window_events.h"

using namespace kestrav::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<std::string> paths;
  while (data.remaining_bytes() > 0) {
    paths.push_back(data.ConsumeRandomLengthString(64));
  }
  auto made = built_in_event(WindowEvent{window_event::DragDropped{paths, DragPosition{1, 2}}});
  if (!made) {
    if (made.error() != kInvalidPathText) {
      std::abort();
    }
    return 0;
  }
  const nlohmann::json& payload = made->payload;
  const nlohmann::json again = nlohmann::json::parse(payload.dump());
  if (again["paths"].get<std::vector<std::string>>() != paths) {
    std::abort();
  }
  return 0;
}
