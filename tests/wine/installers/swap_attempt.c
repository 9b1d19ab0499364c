/* Run by the checks' build of setup_support.dll between the bootstrapper's check and its start,
 * with the file's path: tries to open it for writing and to move it away, and appends to the file
 * named by KESTRAV_SWAP_RECORD one line each: "write <0|error>", "move <0|error>" (0: it worked),
 * "folder <name>" and "dacl <the folder's DACL in SDDL form>". */
#include <aclapi.h>
#include <sddl.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  const wchar_t* record_path = _wgetenv(L"KESTRAV_SWAP_RECORD");
  FILE* record = argc == 2 && record_path != NULL ? _wfopen(record_path, L"a") : NULL;
  if (record == NULL) {
    return 3;
  }
  const wchar_t* path = argv[1];
  HANDLE writer =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                  OPEN_EXISTING, 0, NULL);
  fwprintf(record, L"write %lu\n", writer == INVALID_HANDLE_VALUE ? GetLastError() : 0);
  if (writer != INVALID_HANDLE_VALUE) {
    CloseHandle(writer);
  }
  wchar_t moved[MAX_PATH + 16];
  swprintf(moved, MAX_PATH + 16, L"%ls.moved", path);
  fwprintf(record, L"move %lu\n", MoveFileExW(path, moved, 0) ? 0 : GetLastError());

  wchar_t folder[MAX_PATH + 1];
  wcsncpy(folder, path, MAX_PATH);
  folder[MAX_PATH] = L'\0';
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (slash != NULL) {
    *slash = L'\0';
  }
  const wchar_t* name = wcsrchr(folder, L'\\');
  fwprintf(record, L"folder %ls\n", name != NULL ? name + 1 : folder);
  PSECURITY_DESCRIPTOR descriptor = NULL;
  wchar_t* sddl = NULL;
  if (GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, NULL,
                            NULL, &descriptor) == ERROR_SUCCESS &&
      ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, NULL)) {
    fwprintf(record, L"dacl %ls\n", sddl);
    LocalFree(sddl);
  } else {
    fwprintf(record, L"dacl unreadable\n");
  }
  LocalFree(descriptor);
  fclose(record);
  return 0;
}
