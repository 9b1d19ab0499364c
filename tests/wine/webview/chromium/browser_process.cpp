#include "tests/wine/webview/chromium/browser_process.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/wine/webview/chromium/watchdog.h"
#include "tests/wine/webview/transcript.h"

namespace standin::chromium {
namespace {

// The runtime keeps its profile in this folder below the user data folder.
constexpr wchar_t kProfileFolder[] = L"\\EBWebView";

std::wstring environment(const wchar_t* name, const wchar_t* fallback) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr && *value != L'\0' ? value : fallback;
}

}  // namespace

std::vector<std::string> split_arguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted_part = false;
  bool any = false;
  for (char c : text) {
    if (c == '"') {
      quoted_part = !quoted_part;
      any = true;
    } else if (c == ' ' && !quoted_part) {
      if (any) {
        arguments.push_back(current);
      }
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) {
    arguments.push_back(current);
  }
  return arguments;
}

std::vector<std::string> browser_arguments(const BrowserOptions& options,
                                           const std::string& profile_folder, bool offline,
                                           int width, int height) {
  std::vector<std::string> arguments = {
      "--headless",
      "--no-sandbox",
      "--no-first-run",
      "--no-default-browser-check",
      "--remote-debugging-port=0",
      "--user-data-dir=" + profile_folder,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  if (offline) {
    // Nothing leaves the machine: every name fails to resolve, and every request that nobody
    // answers is failed by the stand-in.
    arguments.push_back("--host-resolver-rules=MAP * ~NOTFOUND");
  }
  if (!options.extensions) {
    arguments.push_back("--disable-extensions");
  }
  if (!options.language.empty()) {
    arguments.push_back("--lang=" + options.language);
  }
  for (std::string& argument : split_arguments(options.additional_arguments)) {
    arguments.push_back(std::move(argument));
  }
  arguments.push_back("about:blank");
  return arguments;
}

// The file holds the port and the browser target's path ("/devtools/browser/" and a 36-character
// id), a line each; it may be read while it is being written.
bool read_endpoint(const std::wstring& file, Endpoint& endpoint) {
  constexpr std::size_t kPathLength = sizeof "/devtools/browser/" - 1 + 36;
  std::FILE* in = _wfopen(file.c_str(), L"rb");
  if (in == nullptr) {
    return false;
  }
  int port = 0;
  char path[512] = {};
  const bool read = std::fscanf(in, "%d %511s", &port, path) == 2 && port > 0 && port < 65536 &&
                    std::string(path).rfind("/devtools/browser/", 0) == 0 &&
                    std::strlen(path) == kPathLength;
  std::fclose(in);
  if (read) {
    endpoint = {port, path};
  }
  return read;
}

bool start_browser(const BrowserOptions& options, std::wstring& endpoint_file, Endpoint& endpoint,
                   std::string& error) {
  const std::wstring profile = options.data_folder + kProfileFolder;
  CreateDirectoryW(options.data_folder.c_str(), nullptr);
  CreateDirectoryW(profile.c_str(), nullptr);
  const std::string profile_unix = unix_path(profile);
  if (profile_unix.empty()) {
    error = "the profile folder has no Unix path";
    return false;
  }
  const std::wstring port_file = profile + L"\\DevToolsActivePort";
  DeleteFileW(port_file.c_str());
  endpoint_file = port_file;

  const std::wstring executable =
      environment(L"KESTRAV_STANDIN_CHROMIUM", L"/usr/lib/chromium/chromium");
  const bool offline = environment(L"KESTRAV_STANDIN_OFFLINE", L"1") == L"1";
  std::vector<std::string> arguments = browser_arguments(options, profile_unix, offline, 1200, 800);
  const std::optional<UnixProcess> program = this_unix_process();
  if (!program) {
    error = "this process's Unix id cannot be read";
    return false;
  }
  record({{"event", "browser started"}, {"arguments", arguments}});
  std::vector<std::string> command = {utf8(executable.c_str())};
  command.insert(command.end(), arguments.begin(), arguments.end());
  if (!start_watchdog(profile_unix, *program, command, error)) {
    return false;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!read_endpoint(port_file, endpoint)) {
    if (std::chrono::steady_clock::now() > deadline) {
      error = "the browser did not open its DevTools endpoint within 30 s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace standin::chromium
