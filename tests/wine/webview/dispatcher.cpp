#include "tests/wine/webview/dispatcher.h"

#include <windows.h>

#include <map>
#include <memory>

namespace standin {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
HWND dispatcher_window = nullptr;
std::map<UINT_PTR, std::function<void()>> timed_tasks;
UINT_PTR last_timer = 0;

LRESULT CALLBACK dispatcher_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wparam);
    const auto task = timed_tasks.find(wparam);
    if (task != timed_tasks.end()) {
      const std::function<void()> run = std::move(task->second);
      timed_tasks.erase(task);
      run();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void start_dispatcher() {
  if (dispatcher_window != nullptr) {
    return;
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = dispatcher_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"Stand-in WebView2 dispatcher";
  RegisterClassW(&window_class);
  dispatcher_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
}

void post(std::function<void()> task) {
  auto* carried = new std::function<void()>(std::move(task));
  if (!PostMessageW(dispatcher_window, kRunTask, 0, reinterpret_cast<LPARAM>(carried))) {
    delete carried;
  }
}

void post_after(unsigned milliseconds, std::function<void()> task) {
  last_timer += 1;
  if (SetTimer(dispatcher_window, last_timer, milliseconds, nullptr) != 0) {
    timed_tasks.emplace(last_timer, std::move(task));
  }
}

}  // namespace standin
