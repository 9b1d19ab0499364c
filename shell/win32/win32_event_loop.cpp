#include "shell/win32/win32_event_loop.h"

#include <utility>

#include "base/windows_text.h"

namespace kestrav::win32 {
namespace {

constexpr wchar_t kMessageWindowClass[] = L"Kestrav Event Target";
constexpr UINT kRunTasksMessage = WM_APP + 1;
constexpr UINT kExitMessage = WM_APP + 2;

}  // namespace

Win32EventLoop::Win32EventLoop() : thread_id_(GetCurrentThreadId()) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kMessageWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw platform::Error("cannot register the event loop's window class: " +
                          os_error_text(GetLastError()));
  }
  message_window_ = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, instance, this);
  if (message_window_ == nullptr) {
    throw platform::Error("cannot create the event loop's window: " +
                          os_error_text(GetLastError()));
  }
}

Win32EventLoop::~Win32EventLoop() {
  DestroyWindow(message_window_);
}

int Win32EventLoop::run(std::function<void()> on_ready) {
  post_first(std::move(on_ready));
  MSG message;
  while (!failed()) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) {
      throw platform::Error("the message loop failed: " + os_error_text(GetLastError()));
    }
    if (got == 0) {
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  rethrow_failure();
  return exit_code_.load();
}

void Win32EventLoop::pump_until(const std::function<bool()>& done) {
  MSG message;
  while (!done()) {
    if (failed()) {
      throw platform::Error("a handler failed while waiting for the web view");
    }
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) {
      throw platform::Error("the message loop failed: " + os_error_text(GetLastError()));
    }
    if (got == 0) {
      // Leave the end request to the outer loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      throw platform::Error("the event loop ended while waiting for the web view");
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32EventLoop::request_round() {
  PostMessageW(message_window_, kRunTasksMessage, 0, 0);
}

bool Win32EventLoop::on_main_thread() const {
  return GetCurrentThreadId() == thread_id_;
}

void Win32EventLoop::request_exit(int code) {
  exit_code_.store(code);
  if (GetCurrentThreadId() == thread_id_) {
    PostQuitMessage(code);
  } else {
    PostMessageW(message_window_, kExitMessage, 0, 0);
  }
}

void Win32EventLoop::end_after_failure() noexcept {
  // Also ends any modal loop the failing handler ran in.
  PostQuitMessage(0);
}

LRESULT CALLBACK Win32EventLoop::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (loop != nullptr) {
    if (message == kRunTasksMessage) {
      // Tasks left after the round get a message of their own, behind what is queued now.
      if (loop->run_round()) {
        loop->request_round();
      }
      return 0;
    }
    if (message == kExitMessage) {
      PostQuitMessage(loop->exit_code_.load());
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kestrav::win32
