// Native cost of the invoke transport's hot paths.

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "bridge/eval_scripts.h"
#include "bridge/input_limits.h"
#include "bridge/json_chunks.h"
#include "bridge/json_text.h"
#include "bridge/response_channel.h"
#include "bridge/transport.h"

namespace kestrav::bridge {
namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";

// Keeps the last script so the work of making it is not optimised away.
class LastScript : public WebViewRef {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  bool evaluate_script(std::string script) override {
    last = std::move(script);
    return true;
  }
  std::string last;
};

struct Fixture {
  std::shared_ptr<LastScript> webview = std::make_shared<LastScript>();
  Transport transport{TransportConfig{
      .invoke_key = std::string(kKey),
      .access_table = {},
      .origin_rules = {},
      .find_webview = [this](std::string_view) { return webview; },
      .app_commands = {},
      .parse_in_background = {},
      .post_to_main = {},
      .background_room = {},
  }};
};

http::Request refused_request() {
  return http::Request{
      .method = "POST",
      .uri = "ipc://localhost/plugin%3Awindow%7Ctitle",
      .headers = {{"Content-Type", "application/json"},
                  {"Kestrav-Callback", "3735928559"},
                  {"Kestrav-Error", "4027435774"},
                  {"Kestrav-Invoke-Key", std::string(kKey)},
                  {"Origin", "https://app.quorvel.tech"},
                  {"Referer", "https://app.quorvel.tech/"},
                  {"Accept", "*/*"}},
      .body = "{}",
  };
}

// What making the request costs the benchmark below, to subtract from it.
void BM_CopyRequest(benchmark::State& state) {
  const http::Request original = refused_request();
  for (auto _ : state) {
    http::Request copy = original;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyRequest);

void BM_RefusedRequestForm(benchmark::State& state) {
  Fixture fixture;
  const http::Request original = refused_request();
  std::uint16_t status = 0;
  for (auto _ : state) {
    fixture.transport.handle_ipc_request(
        original, "main", [&](http::Response response) { status = response.status; });
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_RefusedRequestForm);

void BM_RefusedMessageForm(benchmark::State& state) {
  Fixture fixture;
  const std::string message =
      R"({"cmd":"plugin:window|title","callback":3735928559,"error":4027435774,"payload":{},)"
      R"("options":null,"__KESTRAV_INVOKE_KEY__":"0123456789abcdefghij"})";
  for (auto _ : state) {
    fixture.transport.handle_host_message(HostMessage{share_text(message)}, "main",
                                          "https://app.quorvel.tech/");
    benchmark::DoNotOptimize(fixture.webview->last);
  }
}
BENCHMARK(BM_RefusedMessageForm);

// What the main thread spends on the worst-shaped host message under the size bound (a flat
// list of empty arrays): parsing it there (0), or handing it to the background (1), which the
// shell does.
void BM_WorstMessageOnTheMainThread(benchmark::State& state) {
  const bool background = state.range(0) == 1;
  Fixture fixture;
  std::vector<std::function<void(std::stop_token)>> handed_over;
  Transport transport{TransportConfig{
      .invoke_key = std::string(kKey),
      .access_table = {},
      .origin_rules = {},
      .find_webview = [&](std::string_view) { return fixture.webview; },
      .app_commands = {},
      .parse_in_background = background
                                 ? BackgroundWork([&](std::string_view, std::size_t,
                                                      std::function<void(std::stop_token)> work,
                                                      std::function<void()>) {
                                     handed_over.push_back(std::move(work));
                                     return true;
                                   })
                                 : nullptr,
      .post_to_main = {},
      .background_room = {},
  }};
  const std::string head = R"({"cmd":"plugin:window|title","callback":1,"error":2,"payload":[)";
  const std::string tail = R"([]],"options":null,"__KESTRAV_INVOKE_KEY__":"0123456789abcdefghij"})";
  std::string message = head;
  while (message.size() + 3 + tail.size() <= kMaxJsonText) {
    message += "[],";
  }
  message += tail;
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = message;
    handed_over.clear();
    state.ResumeTiming();
    transport.handle_host_message(HostMessage{share_text(std::move(copy))}, "main",
                                  "https://app.quorvel.tech/");
    benchmark::DoNotOptimize(fixture.webview->last);
  }
}
BENCHMARK(BM_WorstMessageOnTheMainThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Checking the worst-shaped text under the size bound: whole (0), or in pieces of 16 KiB (1), as
// a body read from the engine's stream would be.
void BM_WorstTextChecked(benchmark::State& state) {
  std::string text = "[";
  while (text.size() + 3 + 2 <= kMaxJsonText) {
    text += "[],";
  }
  text += "[]]";
  constexpr std::size_t kPiece = 16384;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      JsonEvents passed_over;
      benchmark::DoNotOptimize(read_json_events(text, passed_over));
    } else {
      std::size_t at = 0;
      benchmark::DoNotOptimize(check_json_pieces([&]() -> Result<std::string_view> {
        std::string_view piece = std::string_view(text).substr(at, kPiece);
        at += piece.size();
        return piece;
      }));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WorstTextChecked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A large result parked by a channel and fetched over the request form, as the page does.
void BM_ChannelFetch(benchmark::State& state) {
  Fixture fixture;
  const std::string result(static_cast<std::size_t>(state.range(0)), '\x5a');
  std::size_t delivered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string payload = result;
    state.ResumeTiming();

    ResponseChannel(ResponseChannel::Kind::plain, 1, fixture.webview,
                    fixture.transport.data_queue())
        .send_bytes(std::move(payload));
    const std::string& script = fixture.webview->last;
    auto id_start = script.find("Id': '") + 6;
    std::string id = script.substr(id_start, script.find('\'', id_start) - id_start);
    http::Request fetch{
        .method = "POST",
        .uri = "ipc://localhost/plugin%3A__KESTRAV_CHANNEL__%7Cfetch",
        .headers = {{"Content-Type", "application/json"},
                    {"Kestrav-Callback", "1"},
                    {"Kestrav-Error", "2"},
                    {"Kestrav-Invoke-Key", std::string(kKey)},
                    {"Origin", "https://app.quorvel.tech"},
                    {"Kestrav-Channel-Id", std::move(id)}},
        .body = "",
    };
    fixture.transport.handle_ipc_request(std::move(fetch), "main", [&](http::Response response) {
      delivered = response.body.size();
    });
    benchmark::DoNotOptimize(delivered);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ChannelFetch)->Arg(1 << 20)->Arg(16 << 20);

// The yardstick for the fetch: one copy of the same number of bytes.
void BM_Memcpy(benchmark::State& state) {
  const std::string source(static_cast<std::size_t>(state.range(0)), '\x5a');
  std::string target(source.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
}  // namespace kestrav::bridge
