#pragma once
// Results too large to evaluate in a page wait here until the page fetches them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kestrav::bridge {

struct ChannelData {
  enum class Kind { json, bytes };
  Kind kind = Kind::json;
  std::string data;  // the JSON text or the bytes
};

// Each entry belongs to the web view it was made for: another web view that guesses its id gets
// nothing.
// Data ids are unique across every queue and channel of the process until the counter wraps.
std::uint32_t next_data_id();

class ChannelDataQueue {
 public:
  // Ids come from `next_id`, the process-wide counter unless a test gives another.
  explicit ChannelDataQueue(std::function<std::uint32_t()> next_id = next_data_id)
      : next_id_(std::move(next_id)) {}

  // Stores the data for the web view under the next data id that no entry holds, and returns
  // that id. Nothing is stored when `still_current`, asked under the queue's lock, says the
  // document that asked has been replaced: a commit drops the web view's entries through
  // forget(), which takes the same lock once the new document counts. The data is moved.
  std::optional<std::uint32_t> put(std::string_view webview_label, ChannelData data,
                                   const std::function<bool()>& still_current = nullptr);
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
  const std::function<std::uint32_t()> next_id_;
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, Entry> entries_;
};

// Data ids are unique across every queue and channel of the process until the counter wraps.

}  // namespace kestrav::bridge
