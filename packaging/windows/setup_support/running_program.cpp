#include "running_program.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <string>
#include <vector>

namespace kestrav::setup {
namespace {

std::wstring full_path(const wchar_t* path) {
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(path, 32768, full, nullptr);
  if (length == 0 || length >= 32768) {
    return path;
  }
  wchar_t long_form[32768];
  const DWORD long_length = GetLongPathNameW(full, long_form, 32768);
  return long_length > 0 && long_length < 32768 ? long_form : full;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Handles of the processes whose image is the file, opened for waiting.
std::vector<HANDLE> processes_of(const wchar_t* path) {
  std::vector<HANDLE> found;
  const std::wstring wanted = full_path(path);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return found;
  }
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      continue;
    }
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (process == nullptr) {
      continue;
    }
    wchar_t image[32768];
    DWORD size = 32768;
    if (QueryFullProcessImageNameW(process, 0, image, &size) &&
        same_path(full_path(image), wanted)) {
      found.push_back(process);
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return found;
}

BOOL CALLBACK post_close(HWND window, LPARAM process_ids) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (DWORD id : *reinterpret_cast<const std::vector<DWORD>*>(process_ids)) {
    if (id == owner && IsWindowVisible(window)) {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  }
  return TRUE;
}

void close_all(std::vector<HANDLE>& processes) {
  for (HANDLE process : processes) {
    CloseHandle(process);
  }
  processes.clear();
}

}  // namespace

int count_running(const wchar_t* path) {
  std::vector<HANDLE> processes = processes_of(path);
  const int count = static_cast<int>(processes.size());
  close_all(processes);
  return count;
}

int close_running(const wchar_t* path, unsigned timeout_ms) {
  std::vector<HANDLE> processes = processes_of(path);
  std::vector<DWORD> ids;
  for (HANDLE process : processes) {
    ids.push_back(GetProcessId(process));
  }
  EnumWindows(post_close, reinterpret_cast<LPARAM>(&ids));
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  int still_running = 0;
  for (HANDLE process : processes) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(process, left) != WAIT_OBJECT_0) {
      ++still_running;
    }
  }
  close_all(processes);
  return still_running;
}

}  // namespace kestrav::setup
