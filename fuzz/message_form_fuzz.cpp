// Arbitrary host messages: none may crash. Each leads to at most one evaluated script, or, for a
// message that cannot be read but names its error handler, to the console report and then the
// rejection of the page's promise. A sender whose address does not parse gets nothing; a text the
// backend was told there is no room for is refused for the room.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/url.h"
#include "bridge/transport.h"

namespace {

using namespace kestrav;

class CountingWebView : public bridge::WebViewRef {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  bool evaluate_script(std::string script) override {
    scripts.push_back(std::move(script));
    return true;
  }
  std::vector<std::string> scripts;
};

// Application commands answer with what their payload asks for, so every responder path runs.
void answer_from_payload(bridge::Invocation call) {
  const auto* payload = bridge::json_body(call.request.body);
  if (payload == nullptr || !payload->is_object() || !payload->contains("r")) {
    call.responder.respond(bridge::InvokeResult::error("no r"));
    return;
  }
  const auto& r = (*payload)["r"];
  if (r.is_string()) {
    call.responder.respond(bridge::InvokeResult::bytes(r.get<std::string>()));
  } else if (r.is_array()) {
    call.responder.respond(bridge::InvokeResult::error(r));
  } else {
    call.responder.respond(bridge::InvokeResult::json(payload->dump()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static auto webview = std::make_shared<CountingWebView>();
  static bridge::Transport transport(bridge::TransportConfig{
      .invoke_key = "k",
      .access_table = {},
      .origin_rules = {},
      .find_webview = [](std::string_view) { return webview; },
      .app_commands = answer_from_payload,
      .parse_in_background = {},
      .post_to_main = {},
      .background_room = {},
  });
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  // A first line, when there is one, is the sender's address.
  std::string_view sender = "https://app.quorvel.tech/";
  if (auto newline = text.find('\n'); newline != std::string_view::npos && newline < 64) {
    sender = text.substr(0, newline);
    text.remove_prefix(newline + 1);
  }
  // A leading 0x01 plays a backend that handed over only the head of a message over the bound.
  const bool cut = text.starts_with('\x01');
  if (cut) {
    text.remove_prefix(1);
  }
  // A leading 0x02 plays one that had no room to be parsed, handed over unread as its head.
  const bool unread = !cut && text.starts_with('\x02');
  if (unread) {
    text.remove_prefix(1);
  }
  webview->scripts.clear();
  transport.handle_host_message(
      bridge::HostMessage{.text = share_text(std::string(text)), .cut = cut, .unread = unread},
      "main", sender);
  const std::vector<std::string>& scripts = webview->scripts;
  const bool answerable = Url::parse(sender).ok();
  if ((!answerable && !scripts.empty()) ||
      (cut && answerable &&
       (scripts.empty() || !scripts[0].starts_with("console.error(\"IPC message is larger"))) ||
      (unread && answerable &&
       (scripts.empty() || !scripts[0].starts_with("console.error(\"IPC text refused"))) ||
      scripts.size() > 2 ||
      (scripts.size() == 2 &&
       !(scripts[0].starts_with("console.error(") &&
         scripts[1].starts_with("window.__KESTRAV_INTERNALS__.runCallback(")))) {
    std::abort();
  }
  return 0;
}
