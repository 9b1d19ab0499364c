/* Stands in for the WebView2 runtime's bootstrapper in the installer checks: appends its command
 * line's arguments to the file named by KESTRAV_BOOTSTRAPPER_RECORD and exits with the status in
 * KESTRAV_BOOTSTRAPPER_STATUS (0 when unset). */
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
  const wchar_t* status = _wgetenv(L"KESTRAV_BOOTSTRAPPER_STATUS");
  return status != NULL ? _wtoi(status) : 0;
}
