// The message form's members are read from the text without building it. Whatever the text, the
// reading agrees with the text's whole value: a message that is read holds that value's members,
// payload and (when they are valid) headers, and a text that is not JSON fails with the tree
// parser's own text.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bridge/json_text.h"
#include "bridge/message_form.h"

namespace {

using nlohmann::json;
using namespace kestrav;

bool agrees(bridge::InvokeMessage& message, const json& whole) {
  bridge::InvokeRequest& request = message.request;
  const json* payload = bridge::json_body(request.body);
  const json options = whole.contains("options") && whole.at("options").is_object()
                           ? whole.at("options")
                           : json::object();
  return request.command_key == whole.at("cmd") && request.callback_id == whole.at("callback") &&
         request.error_id == whole.at("error") && payload != nullptr &&
         *payload == whole.at("payload") &&
         request.invoke_key == whole.at("__KESTRAV_INVOKE_KEY__") &&
         message.custom_protocol_ipc_blocked == options.value("customProtocolIpcBlocked", false) &&
         request.headers.size() == options.value("headers", json::object()).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  auto text = share_text(std::string(reinterpret_cast<const char*>(bytes), size));
  static const Url sender = Url::parse("https://app.quorvel.tech/").value();
  auto read = bridge::parse_invoke_message(text, sender);
  auto tree = bridge::parse_json_text(*text);
  if (read) {
    if (!tree || (!bridge::read_message_headers(*read) && !agrees(*read, *tree))) {
      std::abort();
    }
  } else if (!tree && read.error() != tree.error()) {
    std::abort();
  }
  return 0;
}
