// Arbitrary requests into the IPC scheme handler: every one must get at most one answer, and an
// answer whenever its invoke key is right; its body is read only after the key matched.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bridge/transport.h"

namespace {

using namespace kestrav;

constexpr const char* kKey = "0123456789abcdefghij";

class SilentWebView : public bridge::WebViewRef {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  bool evaluate_script(std::string) override { return true; }
};

bridge::Transport& transport() {
  static auto webview = std::make_shared<SilentWebView>();
  static bridge::Transport instance(bridge::TransportConfig{
      .invoke_key = kKey,
      .access_table = {},
      .origin_rules = {},
      .find_webview = [](std::string_view label) -> std::shared_ptr<bridge::WebViewRef> {
        return label == "main" ? webview : nullptr;
      },
      .app_commands =
          [](bridge::Invocation call) {
            call.responder.respond(bridge::InvokeResult::json("null"));
          },
      .parse_in_background = {},
      .post_to_main = {},
      .background_room = {},
  });
  return instance;
}

// Either the usual value of a header, another text, or no header at all.
void add_header(FuzzedDataProvider& data, http::Headers& headers, const char* name,
                const char* usual) {
  switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
      headers.append(name, usual);
      break;
    case 1:
      headers.append(name, data.ConsumeRandomLengthString(64));
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  http::Request request;
  const char* methods[] = {"POST", "POST", "OPTIONS", "GET"};
  request.method = data.PickValueInArray(methods);
  request.uri = data.ConsumeRandomLengthString(128);
  add_header(data, request.headers, "Content-Type", "application/json");
  add_header(data, request.headers, "Kestrav-Invoke-Key", kKey);
  add_header(data, request.headers, "Origin", "https://app.quorvel.tech");
  add_header(data, request.headers, "Kestrav-Callback", "1");
  add_header(data, request.headers, "Kestrav-Error", "2");
  add_header(data, request.headers, "Kestrav-Channel-Id", "0");
  bool right_key = request.headers.find("Kestrav-Invoke-Key") &&
                   *request.headers.find("Kestrav-Invoke-Key") == kKey;
  // Read on demand, as the GTK backend does, in pieces of fuzzed sizes: never for a request whose
  // key is wrong, and never again once it has ended or failed.
  int reads = 0;
  bool ended = false;
  const bool fails = data.ConsumeBool();
  const std::size_t piece = data.ConsumeIntegralInRange<std::size_t>(1, 4096);
  request.read_body = [&, body = data.ConsumeRemainingBytesAsString(),
                       at = std::size_t{0}]() mutable -> Result<std::string> {
    ++reads;
    if (ended) {
      std::abort();
    }
    std::string next = body.substr(at, piece);
    at += next.size();
    ended = next.empty();
    if (ended && fails) {
      return Failure{"cannot read the request body: the stream failed"};
    }
    return next;
  };

  int answers = 0;
  transport().handle_ipc_request(std::move(request), "main", [&](http::Response) { ++answers; });
  if (answers > 1 || (right_key && answers == 0) || (reads > 0 && !right_key)) {
    std::abort();
  }
  return 0;
}
