#include "bridge/channel_data_queue.h"

namespace kestrav::bridge {

std::uint32_t next_data_id() {
  static std::atomic<std::uint32_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::optional<std::uint32_t> ChannelDataQueue::put(std::string_view webview_label, ChannelData data,
                                                   const std::function<bool()>& still_current) {
  std::lock_guard lock(mutex_);
  if (still_current && !still_current()) {
    return std::nullopt;
  }
  // Once the counter has wrapped, an id may still be held by an entry never fetched.
  std::uint32_t id = next_id_();
  while (entries_.contains(id)) {
    id = next_id_();
  }
  entries_.emplace(id, Entry{std::string(webview_label), std::move(data)});
  return id;
}

std::optional<ChannelData> ChannelDataQueue::take(std::uint32_t data_id,
                                                  std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(data_id);
  if (found == entries_.end() || found->second.owner != webview_label) {
    return std::nullopt;
  }
  ChannelData data = std::move(found->second.data);
  entries_.erase(found);
  return data;
}

void ChannelDataQueue::forget(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.owner == webview_label; });
}

}  // namespace kestrav::bridge
