#include "tests/wine/webview/chromium/watchdog.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace standin::chromium {
namespace {

// $1: the profile folder; $2 and $3: the starting program's id and start time; the rest: the
// browser's command. `started` prints a live process's start time, and nothing for a process
// that is gone or a zombie.
constexpr char kScript[] =
    "profile=$1 program=$2 program_start=$3; shift 3; "
    "started() { "
    "case $1 in ''|*[!0-9]*) return ;; esac; "
    "stat=$(cat \"/proc/$1/stat\" 2>/dev/null) || return; "
    "set -- ${stat##*) }; "
    "[ \"$1\" != Z ] && echo \"${20}\"; "
    "}; "
    "earlier=$(readlink \"$profile/SingletonLock\" | sed 's/.*-//'); "
    "earlier_start=$(started \"$earlier\"); tries=0; "
    "while [ -n \"$earlier_start\" ] && [ \"$(started \"$earlier\")\" = \"$earlier_start\" ] && "
    "[ $tries -lt 50 ]; do sleep 0.2; tries=$((tries+1)); done; "
    "\"$@\" >\"$profile/browser-output.txt\" 2>&1 & browser=$!; "
    "while [ \"$(started \"$program\")\" = \"$program_start\" ] && [ -n \"$(started $browser)\" ]; "
    "do sleep 0.5; done; kill $browser 2>/dev/null; wait $browser";

std::wstring wide(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// One argument as the command-line rules read it back: in double quotes when it has a space, a
// tab or a quote, with backslashes doubled before a quote and before the closing one.
std::wstring quoted(const std::string& argument) {
  const std::wstring text = wide(argument);
  if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) {
    return text;
  }
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

}  // namespace

std::string unix_path(const std::wstring& windows_path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) {
    return {};
  }
  char* path = to_unix(windows_path.c_str());
  if (path == nullptr) {
    return {};
  }
  std::string result = path;
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

std::optional<UnixProcess> parse_process_stat(std::string_view stat) {
  // The command name in parentheses may hold anything, ")" and spaces included.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) {
    return std::nullopt;
  }
  UnixProcess process;
  if (std::sscanf(std::string(stat.substr(0, name_end)).c_str(), "%ld", &process.id) != 1 ||
      process.id <= 0) {
    return std::nullopt;
  }
  // After the name: the state (field 3) and 18 numbers before the start time (field 22).
  std::string rest(stat.substr(name_end + 1));
  if (std::sscanf(rest.c_str(),
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d "
                  "%*d %*d %*d %*d %llu",
                  &process.start) != 1) {
    return std::nullopt;
  }
  return process;
}

std::optional<UnixProcess> this_unix_process() {
  std::FILE* in = _wfopen(L"Z:\\proc\\self\\stat", L"rb");
  if (in == nullptr) {
    return std::nullopt;
  }
  char text[1024] = {};
  const std::size_t read = std::fread(text, 1, sizeof text - 1, in);
  std::fclose(in);
  return parse_process_stat(std::string_view(text, read));
}

std::wstring watchdog_command_line(const std::string& profile_unix, const UnixProcess& program,
                                   const std::vector<std::string>& browser_command) {
  std::wstring line = L"/bin/sh -c " + quoted(kScript) + L" standin-watchdog " +
                      quoted(profile_unix) + L" " + std::to_wstring(program.id) + L" " +
                      std::to_wstring(program.start);
  for (const std::string& argument : browser_command) {
    line += L" " + quoted(argument);
  }
  return line;
}

bool start_watchdog(const std::string& profile_unix, const UnixProcess& program,
                    const std::vector<std::string>& browser_command, std::string& error) {
  std::wstring command_line = watchdog_command_line(profile_unix, program, browser_command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    error = "cannot start /bin/sh (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Wine starts a Unix program without a Windows process: hProcess is null and hThread holds no
  // handle of ours (the process id), so closing it would close some other handle of this process.
  if (process.hProcess != nullptr) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return true;
}

}  // namespace standin::chromium
