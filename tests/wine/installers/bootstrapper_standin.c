/* Stands in for the WebView2 runtime's bootstrapper in the installer checks: appends its command
 * line's arguments to the file named by KESTRAV_BOOTSTRAPPER_RECORD, writes "own folder" to the
 * file named by KESTRAV_BOOTSTRAPPER_FOLDER when it runs in its own folder (else the folder it
 * runs in), and exits with the status in KESTRAV_BOOTSTRAPPER_STATUS (0 when unset). */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  const wchar_t* record = _wgetenv(L"KESTRAV_BOOTSTRAPPER_RECORD");
  if (record != NULL) {
    FILE* file = _wfopen(record, L"a");
    if (file == NULL) {
      return 3;
    }
    for (int i = 1; i < argc; ++i) {
      fwprintf(file, L"%ls%ls", i > 1 ? L" " : L"", argv[i]);
    }
    fwprintf(file, L"\n");
    fclose(file);
  }
  const wchar_t* folder_record = _wgetenv(L"KESTRAV_BOOTSTRAPPER_FOLDER");
  if (folder_record != NULL) {
    wchar_t own[MAX_PATH] = {0}, current[MAX_PATH] = {0};
    GetModuleFileNameW(NULL, own, MAX_PATH);
    wchar_t* name = wcsrchr(own, L'\\');
    if (name != NULL) {
      *name = L'\0';
    }
    GetCurrentDirectoryW(MAX_PATH, current);
    size_t length = wcslen(current);
    if (length > 3 && current[length - 1] == L'\\') {
      current[length - 1] = L'\0';
    }
    FILE* file = _wfopen(folder_record, L"w");
    if (file == NULL) {
      return 3;
    }
    fwprintf(file, L"%ls\n", _wcsicmp(own, current) == 0 ? L"own folder" : current);
    fclose(file);
  }
  const wchar_t* status = _wgetenv(L"KESTRAV_BOOTSTRAPPER_STATUS");
  return status != NULL ? _wtoi(status) : 0;
}
