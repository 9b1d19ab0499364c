// The message dialog's link is opened with ShellExecuteW, which needs COM on the dialog's
// thread: while the missing-runtime dialog is up, its thread must be in a single-threaded
// apartment. The dialog is watched with a CBT hook and closed from it. Exit status 0 when the
// thread was in a single-threaded apartment.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <exception>

#include "shell/host_defaults.h"
#include "shell/win32/win32_services.h"

namespace {

bool dialog_seen = false;
bool single_threaded_apartment = false;

LRESULT CALLBACK watch_dialog(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && !dialog_seen) {
    dialog_seen = true;
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    single_threaded_apartment = SUCCEEDED(CoGetApartmentType(&type, &qualifier)) &&
                                (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
    PostMessageW(reinterpret_cast<HWND>(wparam), WM_CLOSE, 0, 0);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int main() {
  HHOOK hook = SetWindowsHookExW(WH_CBT, watch_dialog, nullptr, GetCurrentThreadId());
  try {
    kestrav::win32::Win32Services services;
    services.show_message_dialog(kestrav::platform::missing_runtime_dialog());
    UnhookWindowsHookEx(hook);
    if (dialog_seen && single_threaded_apartment) {
      return 0;
    }
    std::fprintf(stderr, "FAILED: dialog seen %d, its thread in a single-threaded apartment %d\n",
                 dialog_seen ? 1 : 0, single_threaded_apartment ? 1 : 0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "FAILED: %s\n", error.what());
  }
  return 1;
}
