// Start-up work of our own code before the window is shown: the context build, the application
// build (transport, command families, services) and the creation of the configured windows with
// their web views, schemes and host decisions, on the in-memory backend so that only our code is
// timed. The toolkit's and the engine's share is in startup.py's comparison with the floor.
#include <benchmark/benchmark.h>

#include "assets/compiled_assets.h"
#include "context/context.h"
#include "shell/application.h"
#include "shell/testing/fake_backend.h"

namespace kestrav {
namespace {

void ContextBuild(benchmark::State& state) {
  for (auto _ : state) {
    Context context = build_context(assets::compiled_assets());
    benchmark::DoNotOptimize(context.config);
  }
}
BENCHMARK(ContextBuild)->Unit(benchmark::kMicrosecond);

void EverythingBeforeTheWindow(benchmark::State& state) {
  for (auto _ : state) {
    AppBuilder builder;
    Application application(std::make_unique<testing::FakeBackend>(), std::move(builder),
                            build_context(assets::compiled_assets()));
    application.create_configured_windows();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EverythingBeforeTheWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrav
