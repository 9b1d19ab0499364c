// Peak heap that our own code holds during start-up up to the shown window: the context build,
// the application build and the configured windows with their web views, on the in-memory
// backend (the toolkit and the engine allocate outside our code). Counted by replacing the
// global allocation functions; prints the figures.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "assets/compiled_assets.h"
#include "context/context.h"
#include "shell/application.h"
#include "shell/testing/fake_backend.h"

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> total{0};
std::atomic<std::size_t> count{0};

// Each block starts with its size, kept in a slot that preserves the alignment of new.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *reinterpret_cast<std::size_t*>(block) = size;
  std::size_t now = live += size;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  total += size;
  ++count;
  return block + kHeader;
}

void counted_free(void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_allocate(size);
}
void* operator new[](std::size_t size) {
  return counted_allocate(size);
}
void operator delete(void* pointer) noexcept {
  counted_free(pointer);
}
void operator delete[](void* pointer) noexcept {
  counted_free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  counted_free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  counted_free(pointer);
}

int main() {
  const std::size_t before = live.load();
  peak = before;
  total = 0;
  count = 0;
  {
    kestrav::AppBuilder builder;
    kestrav::Application application(std::make_unique<kestrav::testing::FakeBackend>(),
                                     std::move(builder),
                                     kestrav::build_context(kestrav::assets::compiled_assets()));
    application.create_configured_windows();
    std::printf("held after the window:    %8zu bytes\n", live.load() - before);
  }
  std::printf("peak during start-up:     %8zu bytes (%.3f MiB)\n", peak.load() - before,
              (peak.load() - before) / (1024.0 * 1024.0));
  std::printf("allocated in total:       %8zu bytes in %zu allocations\n", total.load(),
              count.load());
  return 0;
}
