#include "webview2_runtime.h"

// clang-format off
#include <windows.h>
#include <urlmon.h>
// clang-format on

#include <string_view>

#include "runtime_rules.h"
#include "signature.h"

namespace kestrav::setup {
namespace {

constexpr wchar_t kClient[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool version_counts(HKEY root, const std::wstring& key) {
  wchar_t pv[128] = {};
  DWORD size = sizeof pv;
  if (RegGetValueW(root, key.c_str(), L"pv", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, pv,
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  return runtime_version_counts(pv);
}

std::wstring error_text(const wchar_t* what, unsigned long code) {
  wchar_t number[16];
  swprintf(number, 16, L"0x%08lX", code);
  return std::wstring(what) + L" (" + number + L")";
}

// A folder of its own under the user's temporary folder, removed with what it holds.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
      return;
    }
    for (unsigned attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::wstring candidate = std::wstring(temp) + L"webview2-step-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(GetTickCount() + attempt);
      if (CreateDirectoryW(candidate.c_str(), nullptr)) {
        path_ = candidate;
      }
    }
  }
  ~TemporaryFolder() {
    if (!path_.empty()) {
      DeleteFileW(file().c_str());
      RemoveDirectoryW(path_.c_str());
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  bool made() const { return !path_.empty(); }
  std::wstring file() const { return path_ + L"\\MicrosoftEdgeWebview2Setup.exe"; }

 private:
  std::wstring path_;
};

// Runs the program and waits for it; its exit status, or a failure text.
StepOutcome run_and_wait(const std::wstring& program, DWORD* status) {
  std::wstring command = L"\"" + program + L"\" /silent /install";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return {false,
            error_text(L"The WebView2 Runtime installer could not be started", GetLastError())};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {true, {}};
}

}  // namespace

bool webview2_runtime_installed() {
  return version_counts(HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\WOW6432Node\\") + kClient) ||
         version_counts(HKEY_CURRENT_USER, std::wstring(L"Software\\") + kClient);
}

StepOutcome install_webview2_runtime(const std::wstring& url, const std::wstring& signer,
                                     const std::wstring& product_name) {
  TemporaryFolder folder;
  if (!folder.made()) {
    return {false, L"No temporary folder could be made for the WebView2 Runtime installer."};
  }
  const std::wstring bootstrapper = folder.file();
  const HRESULT download =
      URLDownloadToFileW(nullptr, url.c_str(), bootstrapper.c_str(), 0, nullptr);
  if (FAILED(download) || GetFileAttributesW(bootstrapper.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return {false, error_text(L"The WebView2 Runtime installer could not be downloaded",
                              static_cast<unsigned long>(download)) +
                       L". Connect to the internet and install " + product_name + L" again."};
  }
  const std::wstring refusal =
      refusal_message(check_signature(bootstrapper.c_str(), signer), signer);
  if (!refusal.empty()) {
    return {false, refusal + L" " + product_name + L" was not installed."};
  }
  DWORD status = 0;
  StepOutcome run = run_and_wait(bootstrapper, &status);
  if (!run.ok) {
    return run;
  }
  if (status != 0) {
    return {false, L"The WebView2 Runtime could not be installed (exit code " +
                       std::to_wstring(status) + L"). " + product_name + L" was not installed."};
  }
  return {true, L"The WebView2 Runtime was installed."};
}

}  // namespace kestrav::setup
