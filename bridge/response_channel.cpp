#include "bridge/response_channel.h"

#include "bridge/eval_scripts.h"

namespace kestrav::bridge {

namespace {
constexpr std::size_t kMaxInlineJson = 8192;
constexpr std::size_t kMaxInlineBytes = 1024;
}  // namespace

ResponseChannel::ResponseChannel(Kind kind, std::uint32_t callback_id,
                                 std::shared_ptr<WebViewRef> webview,
                                 std::shared_ptr<ChannelDataQueue> queue)
    : kind_(kind),
      callback_id_(callback_id),
      webview_(std::move(webview)),
      queue_(std::move(queue)) {}

ResponseChannel::~ResponseChannel() {
  if (kind_ == Kind::indexed) {
    webview_->evaluate_script(callback_call(callback_id_, indexed_end_marker(next_index_.load())));
  }
}

void ResponseChannel::send_json(std::string json_text) {
  send({ChannelData::Kind::json, std::move(json_text)});
}

void ResponseChannel::send_bytes(std::string bytes) {
  send({ChannelData::Kind::bytes, std::move(bytes)});
}

void ResponseChannel::send(ChannelData message) {
  bool indexed = kind_ == Kind::indexed;
  std::uint32_t index = indexed ? next_index_.fetch_add(1) : 0;
  bool json = message.kind == ChannelData::Kind::json;
  std::string value;
  if (json && message.data.size() < kMaxInlineJson) {
    value = indexed ? indexed_json_message(message.data, index) : json_value(message.data);
  } else if (!json && message.data.size() < kMaxInlineBytes) {
    value = indexed ? indexed_bytes_message(message.data, index) : bytes_value(message.data);
  } else {
    // Data for a document that has been replaced is never stored: the next one could fetch it.
    std::optional<std::uint32_t> data_id = queue_->put(
        webview_->label(), std::move(message), [this] { return webview_->is_current_document(); });
    if (data_id) {
      webview_->evaluate_script(indexed ? indexed_fetch_script(callback_id_, *data_id, index)
                                        : fetch_script(callback_id_, *data_id));
    }
    return;
  }
  webview_->evaluate_script(callback_call(callback_id_, value));
}

}  // namespace kestrav::bridge
