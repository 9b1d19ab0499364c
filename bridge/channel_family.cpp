#include "bridge/channel_family.h"

#include "bridge/decimal.h"
#include "bridge/eval_scripts.h"

namespace kestrav::bridge {

namespace {
void fetch(ChannelDataQueue& queue, Invocation& call) {
  const std::string* header = call.request.headers.find(kChannelIdHeader);
  std::optional<std::uint32_t> data_id;
  if (header != nullptr && http::is_visible_ascii(*header)) {
    data_id = parse_u32_decimal(*header);
  }
  if (!data_id) {
    call.responder.respond(InvokeResult::error("missing channel id header"));
    return;
  }
  // Another web view's entry is as absent as one never made.
  auto data = queue.take(*data_id, call.webview->label());
  if (!data) {
    call.responder.respond(InvokeResult::error("data not found"));
    return;
  }
  call.responder.respond(data->kind == ChannelData::Kind::json
                             ? InvokeResult::json(std::move(data->data))
                             : InvokeResult::bytes(std::move(data->data)));
}
}  // namespace

CommandFamily channel_family(std::shared_ptr<ChannelDataQueue> data_queue) {
  return {
      .name = "__KESTRAV_CHANNEL__",
      .commands = {"fetch"},
      .handler = [queue = std::move(data_queue)](Invocation call) { fetch(*queue, call); },
  };
}

}  // namespace kestrav::bridge
