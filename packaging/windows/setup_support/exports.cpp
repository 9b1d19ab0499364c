// The DLL's entry points. The setup program calls the plain functions through NSIS's System
// plug-in; Windows Installer calls InstallWebView2Runtime as a custom action.
// clang-format off
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
// clang-format on

#include <algorithm>
#include <string>

#include "running_program.h"
#include "webview2_runtime.h"

using namespace kestrav::setup;

namespace {

void copy_out(const std::wstring& text, wchar_t* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) {
    return;
  }
  const std::size_t count =
      std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
  text.copy(buffer, count);
  buffer[count] = L'\0';
}

std::wstring property(MSIHANDLE install, const wchar_t* name) {
  DWORD size = 0;
  wchar_t empty[1] = L"";
  if (MsiGetPropertyW(install, name, empty, &size) != ERROR_MORE_DATA) {
    return {};
  }
  std::wstring value(size + 1, L'\0');
  size = static_cast<DWORD>(value.size());
  if (MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(size);
  return value;
}

// An error goes to the installer's log, and to a message box when the installation has a UI.
void report(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& text) {
  PMSIHANDLE record = MsiCreateRecord(0);
  MsiRecordSetStringW(record, 0, text.c_str());
  const int style = kind == INSTALLMESSAGE_ERROR ? MB_OK | MB_ICONERROR : 0;
  MsiProcessMessage(install, static_cast<INSTALLMESSAGE>(kind | style), record);
}

}  // namespace

extern "C" {

__declspec(dllexport) int WebView2RuntimeInstalled() {
  return webview2_runtime_installed() ? 1 : 0;
}

// Downloads Microsoft's bootstrapper from `url`, checks it and runs it, as one held file. 0 when
// the runtime was installed; otherwise 1, with the reason in `message`.
__declspec(dllexport) int InstallWebView2RuntimeFrom(const wchar_t* url, const wchar_t* signer,
                                                     const wchar_t* product_name, wchar_t* message,
                                                     int capacity) {
  const StepOutcome outcome = install_webview2_runtime(url, signer, product_name);
  copy_out(outcome.message, message, capacity);
  return outcome.ok ? 0 : 1;
}

__declspec(dllexport) int ProgramRunning(const wchar_t* path) {
  return count_running(path);
}

__declspec(dllexport) int CloseProgram(const wchar_t* path, int timeout_ms) {
  return close_running(path, static_cast<unsigned>(timeout_ms));
}

// Immediate custom action, before anything is installed. Its properties: the bootstrapper's
// address, the expected signer and the product name.
__declspec(dllexport) UINT __stdcall InstallWebView2Runtime(MSIHANDLE install) {
  if (webview2_runtime_installed()) {
    report(install, INSTALLMESSAGE_INFO, L"The WebView2 Runtime is installed.");
    return ERROR_SUCCESS;
  }
  const StepOutcome outcome = install_webview2_runtime(
      property(install, L"WebView2BootstrapperUrl"), property(install, L"WebView2Signer"),
      property(install, L"ProductName"));
  report(install, outcome.ok ? INSTALLMESSAGE_INFO : INSTALLMESSAGE_ERROR, outcome.message);
  return outcome.ok ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

// Immediate custom action before InstallValidate, on install, upgrade and removal: a running
// program is asked to close, as the setup program does; one that stays fails the installation
// before anything is changed. Windows Installer would otherwise leave a file in use for a restart
// (Wine leaves it behind).
__declspec(dllexport) UINT __stdcall CloseRunningProgram(MSIHANDLE install) {
  constexpr unsigned kCloseWaitMs = 10000;  // the setup program's wait
  DWORD size = 0;
  wchar_t empty[1] = L"";
  if (MsiGetTargetPathW(install, L"InstallFolder", empty, &size) != ERROR_MORE_DATA) {
    return ERROR_SUCCESS;
  }
  std::wstring folder(size + 1, L'\0');
  size = static_cast<DWORD>(folder.size());
  if (MsiGetTargetPathW(install, L"InstallFolder", folder.data(), &size) != ERROR_SUCCESS) {
    return ERROR_SUCCESS;
  }
  folder.resize(size);
  const std::wstring program = folder + property(install, L"ProgramFileName");
  if (count_running(program.c_str()) == 0) {
    return ERROR_SUCCESS;
  }
  report(install, INSTALLMESSAGE_INFO, L"Closing " + property(install, L"ProductName") + L"...");
  if (close_running(program.c_str(), kCloseWaitMs) == 0) {
    return ERROR_SUCCESS;
  }
  report(install, INSTALLMESSAGE_ERROR,
         property(install, L"ProductName") +
             L" is still running and did not close. Nothing was changed.");
  return ERROR_INSTALL_FAILURE;
}

}  // extern "C"
