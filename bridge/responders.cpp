#include "bridge/responders.h"

#include <exception>

#include "bridge/eval_scripts.h"
#include "bridge/request_form.h"
#include "bridge/response_channel.h"

namespace kestrav::bridge {

namespace {
bool is_container(const std::string& json_text) {
  return !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
}

struct MessageFormDelivery {
  std::shared_ptr<WebViewRef> webview;
  std::shared_ptr<ChannelDataQueue> data_queue;
  std::uint32_t callback_id;
  std::uint32_t error_id;
  bool use_channel;

  void operator()(InvokeResult result) const {
    std::string script;
    try {
      switch (result.kind()) {
        case InvokeResult::Kind::error:
          script = callback_call(error_id, result.error_value().dump());
          break;
        case InvokeResult::Kind::ok_bytes:
          if (use_channel) {
            channel().send_bytes(result.take_body());
            return;
          }
          script = callback_call(callback_id, byte_array(result.body()));
          break;
        case InvokeResult::Kind::ok_json:
          if (use_channel && is_container(result.body())) {
            channel().send_json(result.take_body());
            return;
          }
          script = callback_call(callback_id, json_value(result.body()));
          break;
      }
    } catch (const std::exception& error) {
      script = callback_call(error_id,
                             nlohmann::json(error.what())
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    webview->evaluate_script(std::move(script));
  }

  ResponseChannel channel() const {
    return ResponseChannel(ResponseChannel::Kind::plain, callback_id, webview, data_queue);
  }
};
}  // namespace

Responder request_form_responder(http::Respond answer) {
  return Responder([answer = std::move(answer)](InvokeResult result) {
    answer(invoke_result_answer(std::move(result)));
  });
}

Responder message_form_responder(std::shared_ptr<WebViewRef> webview,
                                 std::shared_ptr<ChannelDataQueue> data_queue,
                                 std::uint32_t callback_id, std::uint32_t error_id,
                                 bool use_channel) {
  return Responder(MessageFormDelivery{std::move(webview), std::move(data_queue), callback_id,
                                       error_id, use_channel});
}

}  // namespace kestrav::bridge
