#pragma once
// Results too large to evaluate in a page wait here until the page fetches them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrav::bridge {

struct ChannelData {
  enum class Kind { json, bytes };
  Kind kind = Kind::json;
  std::string data;  // the JSON text or the bytes
};

// Each entry belongs to the web view it was made for: another web view that guesses its id gets
// nothing.
class ChannelDataQueue {
 public:
  // Stores the data for the web view under the next data id and returns that id. The data is
  // moved, not copied.
  std::uint32_t put(std::string_view webview_label, ChannelData data);
  // Removes and returns the entry when it belongs to this web view; each entry can be taken once.
  std::optional<ChannelData> take(std::uint32_t data_id, std::string_view webview_label);
  // Drops every entry of the web view: it is gone, or shows another document than the one the
  // data was meant for.
  void forget(std::string_view webview_label);

 private:
  struct Entry {
    std::string owner;
    ChannelData data;
  };
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, Entry> entries_;
};

// Data ids are unique across every queue and channel of the process until the counter wraps.
std::uint32_t next_data_id();

}  // namespace kestrav::bridge
