// Native cost of emitting one event: registry walk, target tests and emit snippet, for 100
// listeners in one web view and for listeners spread over web views that do not listen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bridge/events/event_channel.h"

namespace {

using namespace kestrav::bridge;

// Counts the bytes of the scripts it is asked to evaluate.
class CountingView : public WebViewRef {
 public:
  explicit CountingView(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  std::string window_label() const override { return label_; }
  bool evaluate_script(std::string script) override {
    bytes += script.size();
    return true;
  }
  std::size_t bytes = 0;

 private:
  std::string label_;
};

void BM_EmitToHundredListeners(benchmark::State& state) {
  EventChannel channel;
  auto view = std::make_shared<CountingView>("main");
  for (int i = 0; i < 100; ++i) {
    channel.listen(view, "kestrav://resize", EventTarget::any(), static_cast<std::uint32_t>(i));
  }
  const nlohmann::json payload{{"width", 1200}, {"height", 800}};
  for (auto _ : state) {
    channel.emit_to_window("main", "kestrav://resize", payload);
  }
  benchmark::DoNotOptimize(view->bytes);
}
BENCHMARK(BM_EmitToHundredListeners);

void BM_EmitWithNobodyListening(benchmark::State& state) {
  EventChannel channel;
  for (int i = 0; i < 100; ++i) {
    channel.listen(std::make_shared<CountingView>("view" + std::to_string(i)), "other",
                   EventTarget::any(), 1);
  }
  for (auto _ : state) {
    channel.emit_to_window("main", "kestrav://resize", nullptr);
  }
}
BENCHMARK(BM_EmitWithNobodyListening);

}  // namespace
