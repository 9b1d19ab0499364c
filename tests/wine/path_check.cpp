// Paths cross the UTF-16 boundary as UTF-8 text. The build puts this program in a folder whose
// name mixes scripts that no ANSI code page holds together, and a character beyond the BMP (see
// CMakeLists.txt): the executable's folder must come back as that name in UTF-8, and a variable
// set from a path joined to it must read back in UTF-16 unchanged. Prints each failed check; exit
// status 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "base/path_join.h"
#include "shell/win32/win32_services.h"

namespace {

constexpr char kFolderUtf8[] =
    "\\\xC5\x81\xC3\xB3"
    "d\xC5\xBA \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8C\x8A";
constexpr wchar_t kRuntimeUtf16[] = L"\\\u0141\u00F3d\u017A \u65E5\u672C \U0001F30A\\runtime";

int failures = 0;

void expect(bool holds, const std::string& what) {
  if (!holds) {
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
}

}  // namespace

int main() {
  try {
    kestrav::win32::Win32Services services;
    const std::string folder = services.executable_folder();
    expect(folder.ends_with(kFolderUtf8), "executable folder in UTF-8, got " + folder);

    services.set_environment_variable("KESTRAV_PATH_CHECK",
                                      kestrav::join_path(folder, "runtime", "\\"));
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(L"KESTRAV_PATH_CHECK", value, 1024);
    expect(length > 0 && length < 1024 && std::wstring_view(value, length).ends_with(kRuntimeUtf16),
           "variable reads back in UTF-16");
  } catch (const std::exception& failure) {
    expect(false, failure.what());
  }
  if (failures == 0) {
    std::printf("paths as UTF-8 text: as expected\n");
  }
  return failures == 0 ? 0 : 1;
}
