#include <windows.h>

#include <string_view>

#include "src/threads.h"

namespace kestrav {

namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Thread descriptions exist from Windows 10 1607 on, so the function is looked up by name.
void describe_thread(HANDLE thread, const std::string& name) {
  static const auto set_description =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) {
    return;
  }
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(
                        CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                      static_cast<int>(wide.size()));
  set_description(thread, wide.c_str());
}

struct ThreadStart {
  const std::string* name;
  const std::function<void()>* body;
};

DWORD WINAPI thread_main(LPVOID arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  describe_thread(GetCurrentThread(), *start->name);
  (*start->body)();
  return 0;
}

std::string os_error(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring_view wide(text != nullptr ? text : L"", length);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
    wide.remove_suffix(1);
  }
  std::string utf8(
      static_cast<std::size_t>(WideCharToMultiByte(
          CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  LocalFree(text);
  return utf8 + " (os error " + std::to_string(code) + ")";
}

}  // namespace

void prepare_main_thread() {
  describe_thread(GetCurrentThread(), "main");
  // So that an overflow of the main thread's stack still reaches the failure report.
  ULONG guarantee = 20480;
  SetThreadStackGuarantee(&guarantee);
}

std::optional<std::string> run_on_new_thread(const std::string& name, std::size_t stack_reservation,
                                             const std::function<void()>& body) {
  ThreadStart start{&name, &body};
  HANDLE thread = CreateThread(nullptr, stack_reservation, thread_main, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    return os_error(GetLastError());
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return std::nullopt;
}

}  // namespace kestrav
