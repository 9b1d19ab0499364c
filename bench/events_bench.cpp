// Native cost of emitting one event: registry walk, target tests and emit snippet, for 100
// listeners in one web view and for listeners spread over web views that do not listen.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/events/event_channel.h"

namespace {

using namespace kestrav::bridge;

void BM_EmitToHundredListeners(benchmark::State& state) {
  std::size_t scripts = 0;
  EventChannel channel(
      [&scripts](std::string_view, std::string script) { scripts += script.size(); });
  for (int i = 0; i < 100; ++i) {
    channel.listen("main", "kestrav://resize", EventTarget::any(), static_cast<std::uint32_t>(i));
  }
  const nlohmann::json payload{{"width", 1200}, {"height", 800}};
  for (auto _ : state) {
    channel.emit_to_window("main", "kestrav://resize", payload);
  }
  benchmark::DoNotOptimize(scripts);
}
BENCHMARK(BM_EmitToHundredListeners);

void BM_EmitWithNobodyListening(benchmark::State& state) {
  EventChannel channel([](std::string_view, std::string) {});
  for (int i = 0; i < 100; ++i) {
    channel.listen("view" + std::to_string(i), "other", EventTarget::any(), 1);
  }
  for (auto _ : state) {
    channel.emit_to_window("main", "kestrav://resize", nullptr);
  }
}
BENCHMARK(BM_EmitWithNobodyListening);

}  // namespace
