#include "shell/win32/win32_services.h"

// clang-format off
#include "shell/win32/webview2.h"
// clang-format on
#include <commctrl.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "base/windows_text.h"
#include "shell/win32/dpi_awareness.h"
#include "shell/win32/path_rules.h"

namespace kestrav::win32 {
namespace {

PCWSTR dialog_icon(platform::DialogLevel level) {
  switch (level) {
    case platform::DialogLevel::error:
      return TD_ERROR_ICON;
    case platform::DialogLevel::warning:
      return TD_WARNING_ICON;
    case platform::DialogLevel::info:
      break;
  }
  return TD_INFORMATION_ICON;
}

HRESULT CALLBACK dialog_callback(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // The dialog stays open.
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

void Win32Services::declare_dpi_awareness() {
  win32::declare_dpi_awareness();
}

bool Win32Services::web_view_runtime_present() {
  LPWSTR version = nullptr;
  const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  CoTaskMemFree(version);
  return SUCCEEDED(result) && version != nullptr;
}

std::optional<std::string> Win32Services::local_app_data_folder() {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  std::optional<std::string> path;
  if (SUCCEEDED(result) && folder != nullptr) {
    path = narrow(folder);
  }
  CoTaskMemFree(folder);
  return path;
}

std::string Win32Services::executable_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw platform::Error("cannot find the executable's path: " + os_error_text(GetLastError()));
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::string(parent_folder(narrow(buffer)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

void Win32Services::set_environment_variable(const std::string& name, const std::string& value) {
  if (!SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str())) {
    throw platform::Error("cannot set " + name + ": " + os_error_text(GetLastError()));
  }
}

void Win32Services::show_message_dialog(const platform::MessageDialog& dialog) {
  const std::wstring title = widen(dialog.title);
  const std::wstring content = widen(dialog.content);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = (dialog.hyperlinks ? TDF_ENABLE_HYPERLINKS : 0) |
                   (dialog.cancellable ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = dialog_icon(dialog.level);
  config.pszContent = content.c_str();
  config.pfCallback = dialog_callback;
  // The link opens with ShellExecuteW, which needs COM on this thread; the dialog may come
  // before anything else has initialised it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HRESULT result = TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
  if (SUCCEEDED(com)) {
    CoUninitialize();
  }
  if (FAILED(result)) {
    throw platform::Error("cannot show the message dialog: " + hresult_text(result));
  }
}

}  // namespace kestrav::win32
