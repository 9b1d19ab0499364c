#pragma once
// The message form: one JSON text a page sends over the host-message channel.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/url.h"
#include "bridge/host_message.h"
#include "bridge/invoke.h"

namespace kestrav::bridge {

// A request of the request form's kind, and the one thing only this form says.
struct InvokeMessage {
  InvokeRequest request;
  bool custom_protocol_ipc_blocked = false;
  // The text of `options.headers`, checked as JSON and for its bounds, not yet read into the
  // request; empty when the message has none.
  JsonText headers;
};

// The message sent from `page_url`, or a failure text that names the member at fault. The whole
// text is checked, but only the small members are read out: the payload and the headers are left
// in the text (JsonText).
Result<InvokeMessage> parse_invoke_message(SharedText text, Url page_url,
                                           std::stop_token stop = {});

// Reads the message's headers into its request: for a message whose key matched and whose
// command is allowed, as many headers cost memory to build. Fails with a text naming the header
// at fault.
std::optional<std::string> read_message_headers(InvokeMessage& message);

// A host message as read: the message, or the failure and, when the text shows it, the page's
// handler for failures.
struct ReadMessage {
  Result<InvokeMessage> message;
  std::optional<std::uint32_t> error_id;
};
ReadMessage read_host_message(HostMessage message, Url page_url, std::stop_token stop = {});

// The `error` member of a message that cannot be read, found without building the message: only
// its first few kilobytes are looked at, where the page's own bridge puts that member.
std::optional<std::uint32_t> find_error_id(std::string_view text);

}  // namespace kestrav::bridge
