// The asset scheme's answer to a request for the base address, against the floor of copying the
// page, with its parts (decompression, policy, sniffing) on their own.
#include <benchmark/benchmark.h>

#include <cstring>

#include "assets/asset_scheme.h"
#include "assets/compiled_assets.h"
#include "assets/mime_type.h"
#include "tests/assets/configured_policy.h"

namespace kestrav::assets {
namespace {

using testing::kConfiguredPolicy;

void BaseAddress(benchmark::State& state) {
  AssetSchemeHandler handler(compiled_assets(), {std::string(kConfiguredPolicy), false}, {},
                             "https://app.quorvel.tech");
  const http::Request request{"GET", "kestrav://localhost/", {}, {}};
  for (auto _ : state) {
    http::Response response = handler.handle(request);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BaseAddress);

void PageMemcpy(benchmark::State& state) {
  const std::string page = *compiled_assets().get("/index.html");
  char copy[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(page.data());
    std::memcpy(copy, page.data(), page.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PageMemcpy);

void Decompress(benchmark::State& state) {
  EmbeddedAssets assets = compiled_assets();
  for (auto _ : state)
    benchmark::DoNotOptimize(assets.get("/index.html"));
}
BENCHMARK(Decompress);

void ApplyPolicy(benchmark::State& state) {
  const std::string page = *compiled_assets().get("/index.html");
  const CspDirectives policy = parse_csp(kConfiguredPolicy);
  const CspHashes hashes = compiled_assets().csp_hashes("/index.html");
  const NonceSource no_nonces = [] { return std::uint64_t{0}; };
  for (auto _ : state)
    benchmark::DoNotOptimize(apply_csp(page, policy, hashes, false, no_nonces));
}
BENCHMARK(ApplyPolicy);

void ChooseMimeType(benchmark::State& state) {
  const std::string page = *compiled_assets().get("/index.html");
  for (auto _ : state)
    benchmark::DoNotOptimize(mime_type_for("index.html", page));
}
BENCHMARK(ChooseMimeType);

}  // namespace
}  // namespace kestrav::assets
