// Feeds arbitrary request bodies to the four event commands, and arbitrary bytes to the event
// name rule. Every call must be answered exactly once; a name that passes the rule must be safe
// between single quotes in page script.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/events/event_commands.h"
#include "bridge/events/event_name.h"

namespace {

using namespace kestrav::bridge;

[[noreturn]] void fail(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void check_name_rule(std::string_view bytes) {
  if (!is_valid_event_name(bytes)) {
    return;
  }
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && !(std::isalnum(byte) || c == '-' || c == '/' || c == ':' || c == '_')) {
      fail("a name with a character outside the rule passed");
    }
  }
}

class Sink : public WebViewRef {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  bool evaluate_script(std::string) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_name_rule(bytes);

  nlohmann::json body = nlohmann::json::parse(bytes, nullptr, false);
  if (body.is_discarded()) {
    return 0;
  }
  // A channel per input, so that listeners do not pile up over a run.
  auto webview = std::make_shared<Sink>();
  CommandFamily family = event_family(std::make_shared<EventChannel>());
  for (const char* command : {"listen", "emit", "emit_to", "unlisten"}) {
    int answers = 0;
    family.handler(Invocation{
        .command = command,
        .request = {.command_key = std::string("plugin:event|") + command,
                    .page_url = *kestrav::Url::parse("http://127.0.0.1/"),
                    .body = body,
                    .headers = {},
                    .invoke_key = {}},
        .webview = webview,
        .access = {},
        .data_queue = nullptr,
        .responder = Responder([&answers](InvokeResult) { ++answers; }),
    });
    if (answers != 1) {
      fail("an event command was not answered exactly once");
    }
  }
  return 0;
}
