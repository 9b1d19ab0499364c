// The channel-fetch command against a queue filled for two web views: every fetch is answered
// once, and a web view never gets an entry made for another.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/url.h"
#include "bridge/channel_family.h"
#include "bridge/eval_scripts.h"

namespace {

using namespace kestrav::bridge;

class NamedView : public WebViewRef {
 public:
  explicit NamedView(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  std::string window_label() const override { return label_; }
  bool evaluate_script(std::string) override { return true; }

 private:
  std::string label_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  auto queue = std::make_shared<ChannelDataQueue>();
  const std::string owners[] = {"main", "other"};
  std::uint32_t first = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string& owner = owners[i % 2];
    const std::uint32_t id = *queue->put(owner, {ChannelData::Kind::json, "\"" + owner + "\""});
    first = i == 0 ? id : first;
  }
  CommandFamily family = channel_family(queue);
  while (data.remaining_bytes() > 0) {
    std::string header;
    if (data.ConsumeBool()) {
      header = std::to_string(first + data.ConsumeIntegralInRange<std::uint32_t>(0, 9));
    } else {
      header = data.ConsumeRandomLengthString(16);
    }
    const std::string label = data.ConsumeBool() ? owners[data.ConsumeIntegralInRange(0, 1)]
                                                 : data.ConsumeRandomLengthString(8);
    InvokeRequest request{.command_key = std::string(kChannelFetchKey),
                          .page_url = *kestrav::Url::parse("http://127.0.0.1/"),
                          .body = {},
                          .headers = {},
                          .invoke_key = {}};
    if (data.ConsumeBool()) {
      request.headers.append(std::string(kChannelIdHeader), header);
    }
    int answers = 0;
    family.handler(Invocation{
        .command = "fetch",
        .request = std::move(request),
        .webview = std::make_shared<NamedView>(label),
        .access = {},
        .data_queue = queue,
        .responder = Responder([&](InvokeResult result) {
          ++answers;
          if (result.kind() != InvokeResult::Kind::error && result.body() != "\"" + label + "\"") {
            std::abort();  // another web view's entry
          }
        }),
    });
    if (answers != 1) {
      std::abort();
    }
  }
  return 0;
}
