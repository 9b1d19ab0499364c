#pragma once
// Results too large to evaluate in a page wait here until the page fetches them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrav::bridge {

struct ChannelData {
  enum class Kind { json, bytes };
  Kind kind = Kind::json;
  std::string data;  // the JSON text or the bytes
};

class ChannelDataQueue {
 public:
  // Stores the data under the next data id and returns that id. The data is moved, not copied.
  std::uint32_t put(ChannelData data);
  // Removes and returns the entry; each entry can be taken once.
  std::optional<ChannelData> take(std::uint32_t data_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, ChannelData> entries_;
};

// Data ids are unique across every queue and channel of the process until the counter wraps.
std::uint32_t next_data_id();

}  // namespace kestrav::bridge
