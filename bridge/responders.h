#pragma once
// How an invoke result reaches the page, for each request form.

#include <cstdint>
#include <memory>

#include "base/http.h"
#include "bridge/channel_data_queue.h"
#include "bridge/responder.h"
#include "bridge/webview_ref.h"

namespace kestrav::bridge {

// Answers with an HTTP response through `answer`.
Responder request_form_responder(http::Respond answer);

// Answers by evaluating script in the page. With `use_channel`, large results travel through a
// response channel instead of the evaluated text.
Responder message_form_responder(std::shared_ptr<WebViewRef> webview,
                                 std::shared_ptr<ChannelDataQueue> data_queue,
                                 std::uint32_t callback_id, std::uint32_t error_id,
                                 bool use_channel);

}  // namespace kestrav::bridge
