#include "webview2_runtime.h"

// clang-format off
#include <windows.h>
#include <urlmon.h>
// clang-format on

#include <optional>
#include <string_view>

#include "private_folder.h"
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

// The file stays open from its check until the process has started: opened for reading and
// shared for reading only, so nobody can write, move or delete it in between.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }
  void release() {
    if (held()) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  HANDLE handle_;
};

// Starts `program` with `arguments` in `folder` (this process's own when empty) and waits for
// it to end; its exit status, or nothing with the system error. `started` runs once the process
// exists.
template <typename Started>
std::optional<DWORD> run_and_wait(const std::wstring& program, const std::wstring& arguments,
                                  const std::wstring& folder, Started started) {
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return std::nullopt;
  }
  started();
  DWORD status = 0;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

#ifdef KESTRAV_SETUP_SUPPORT_TESTING
// The checks' program that tries to swap the file, run with its path and waited for.
void between_check_and_start(const std::wstring& path) {
  if (const wchar_t* program = _wgetenv(L"KESTRAV_BETWEEN_CHECK_AND_START")) {
    run_and_wait(program, L"\"" + path + L"\"", {}, [] {});
  }
}
#endif

}  // namespace

bool webview2_runtime_installed() {
  return version_counts(HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\WOW6432Node\\") + kClient) ||
         version_counts(HKEY_CURRENT_USER, std::wstring(L"Software\\") + kClient);
}

StepOutcome install_webview2_runtime(const std::wstring& url, const std::wstring& signer,
                                     const std::wstring& product_name) {
  PrivateFolder folder;
  if (!folder.made()) {
    return {false, L"No folder could be made for the WebView2 Runtime installer."};
  }
  const std::wstring bootstrapper = folder.file(L"MicrosoftEdgeWebview2Setup.exe");
  const HRESULT download =
      URLDownloadToFileW(nullptr, url.c_str(), bootstrapper.c_str(), 0, nullptr);
  HeldFile file(bootstrapper);
  if (FAILED(download) || !file.held()) {
    return {false, error_text(L"The WebView2 Runtime installer could not be downloaded",
                              static_cast<unsigned long>(download)) +
                       L". Connect to the internet and install " + product_name + L" again."};
  }
  const std::wstring refusal =
      refusal_message(check_signature(file.handle(), bootstrapper.c_str(), signer), signer);
  if (!refusal.empty()) {
    return {false, refusal + L" " + product_name + L" was not installed."};
  }
#ifdef KESTRAV_SETUP_SUPPORT_TESTING
  between_check_and_start(bootstrapper);
#endif
  // It starts in its private folder: a DLL it loads from its working folder can only be one that
  // this process put there, never one in the setup program's own folder (often Downloads).
  const std::optional<DWORD> status =
      run_and_wait(bootstrapper, L"/silent /install", folder.path(), [&] { file.release(); });
  if (!status) {
    return {false,
            error_text(L"The WebView2 Runtime installer could not be started", GetLastError())};
  }
  if (*status != 0) {
    return {false, L"The WebView2 Runtime could not be installed (exit code " +
                       std::to_wstring(*status) + L"). " + product_name + L" was not installed."};
  }
  return {true, L"The WebView2 Runtime was installed."};
}

}  // namespace kestrav::setup
