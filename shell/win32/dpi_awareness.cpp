#include "shell/win32/dpi_awareness.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace kestrav::win32 {
namespace {

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();

// Each function exists only from some Windows version on, so each is looked up by name.
template <typename Function>
Function find(HMODULE module, const char* name) {
  if (module == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::atomic<bool> declared{false};

void declare() {
  declared = true;
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (auto set_context =
          find<SetProcessDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext")) {
    // Per-monitor version 2, else per-monitor (DPI_AWARENESS_CONTEXT -4 and -3).
    if (!set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) {
      set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)));
    }
    return;
  }
  HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (auto set_awareness = find<SetProcessDpiAwarenessFn>(shcore, "SetProcessDpiAwareness")) {
    set_awareness(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    return;
  }
  if (auto set_aware = find<SetProcessDpiAwareFn>(user32, "SetProcessDPIAware")) {
    set_aware();
  }
}

}  // namespace

void declare_dpi_awareness() {
  static std::once_flag once;
  std::call_once(once, declare);
}

bool dpi_awareness_declared() {
  return declared;
}

}  // namespace kestrav::win32
