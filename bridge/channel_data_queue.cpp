#include "bridge/channel_data_queue.h"

namespace kestrav::bridge {

std::uint32_t next_data_id() {
  static std::atomic<std::uint32_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t ChannelDataQueue::put(ChannelData data) {
  std::uint32_t id = next_data_id();
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, std::move(data));
  return id;
}

std::optional<ChannelData> ChannelDataQueue::take(std::uint32_t data_id) {
  std::lock_guard lock(mutex_);
  auto node = entries_.extract(data_id);
  if (node.empty()) {
    return std::nullopt;
  }
  return std::move(node.mapped());
}

}  // namespace kestrav::bridge
