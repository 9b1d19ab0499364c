// The stand-in's watchdog under Wine, with a stand-in browser (a shell that tells its id):
// - a profile folder whose name is shell syntax reaches the browser's output file intact;
// - the browser keeps running while its program (here the wineserver, see this_unix_process)
//   lives, known by id and start time;
// - an id whose start time differs (a reused id) counts as a program that is gone, and the
//   browser is ended.
// Exit status 0 when all hold.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/wine/webview/chromium/watchdog.h"

namespace {

using namespace standin::chromium;
using namespace std::chrono_literals;

int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

std::string read_file(const std::wstring& path) {
  std::string text;
  std::FILE* in = _wfopen(path.c_str(), L"rb");
  if (in == nullptr) {
    return text;
  }
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    text.append(buffer, read);
  }
  std::fclose(in);
  return text;
}

// Whether a native process is alive and no zombie.
bool alive(long id) {
  const std::string stat = read_file(L"Z:\\proc\\" + std::to_wstring(id) + L"\\stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

// Starts the watchdog over a stand-in browser in a fresh folder below `base` and returns the
// browser's id, or 0 when it did not write it within 10 s.
long start(const std::wstring& base, const std::wstring& name, const UnixProcess& program) {
  const std::wstring folder = base + L"\\" + name;
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring output = folder + L"\\browser-output.txt";
  DeleteFileW(output.c_str());
  const std::string folder_unix = unix_path(folder);
  std::string error;
  if (folder_unix.empty() ||
      !start_watchdog(folder_unix, program, {"/bin/sh", "-c", "echo $$; exec sleep 60"}, error)) {
    check(false, "the watchdog did not start: " + error);
    return 0;
  }
  for (int i = 0; i < 100; ++i) {
    long id = 0;
    if (std::sscanf(read_file(output).c_str(), "%ld", &id) == 1 && id > 0) {
      return id;
    }
    std::this_thread::sleep_for(100ms);
  }
  return 0;
}

}  // namespace

int main() {
  const std::optional<UnixProcess> self = this_unix_process();
  if (!self) {
    std::fprintf(stderr, "FAILED: this process's Unix id cannot be read\n");
    return 1;
  }
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring base = std::wstring(temp) + L"watchdog-check";
  CreateDirectoryW(base.c_str(), nullptr);

  const long kept = start(base, L"it's $(exit 3); `exit 4` & a 'b'", *self);
  check(kept != 0, "the browser's output is not in the folder whose name is shell syntax");
  const long ended = start(base, L"reused", {self->id, self->start + 1});
  check(ended != 0, "the browser of the reused id did not start");

  std::this_thread::sleep_for(2s);
  check(kept == 0 || alive(kept), "the browser was ended while its program lives");
  check(ended == 0 || !alive(ended), "the browser of a reused id still runs after 2 s");
  // The first stand-in browser ends with this process.
  if (failures == 0) {
    std::printf("watchdog: as expected\n");
  }
  return failures == 0 ? 0 : 1;
}
