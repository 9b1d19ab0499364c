#pragma once
// A stream of messages from the native side to one page callback.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge/channel_data_queue.h"
#include "bridge/webview_ref.h"

namespace kestrav::bridge {

class ResponseChannel {
 public:
  enum class Kind {
    plain,    // one result, delivered as the value itself
    indexed,  // numbered messages closed by an end marker
  };

  ResponseChannel(Kind kind, std::uint32_t callback_id, std::shared_ptr<WebViewRef> webview,
                  std::shared_ptr<ChannelDataQueue> queue);
  // An indexed channel tells the page it has ended.
  ~ResponseChannel();
  ResponseChannel(const ResponseChannel&) = delete;
  ResponseChannel& operator=(const ResponseChannel&) = delete;

  // Thread-safe. Small messages are evaluated in the page; larger ones wait in the data queue and
  // the page fetches them.
  void send_json(std::string json_text);
  void send_bytes(std::string bytes);

  std::uint32_t callback_id() const { return callback_id_; }

 private:
  void send(ChannelData message);

  Kind kind_;
  std::uint32_t callback_id_;
  std::shared_ptr<WebViewRef> webview_;
  std::shared_ptr<ChannelDataQueue> queue_;
  std::atomic<std::uint32_t> next_index_{0};
};

}  // namespace kestrav::bridge
