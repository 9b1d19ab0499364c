// The process declares its DPI awareness before its first window (a window made earlier keeps
// the awareness it was made with). The backend's creation is watched with a CBT hook, which
// sees every window of the thread as it is made. Exit status 0 when the order holds.
#include <windows.h>

#include <cstdio>
#include <exception>

#include "shell/platform.h"
#include "shell/win32/dpi_awareness.h"

namespace {

int windows_made = 0;
bool declared_before_first_window = false;

LRESULT CALLBACK watch_windows(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && windows_made++ == 0) {
    declared_before_first_window = kestrav::win32::dpi_awareness_declared();
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int main() {
  HHOOK hook = SetWindowsHookExW(WH_CBT, watch_windows, nullptr, GetCurrentThreadId());
  try {
    auto backend = kestrav::platform::create_native_backend();
    UnhookWindowsHookEx(hook);
    if (windows_made > 0 && declared_before_first_window) {
      return 0;
    }
    std::fprintf(stderr, "FAILED: %d windows made, DPI awareness declared before the first: %d\n",
                 windows_made, declared_before_first_window ? 1 : 0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "FAILED: %s\n", error.what());
  }
  return 1;
}
