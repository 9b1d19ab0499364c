/* Calls a setup_support.dll's InstallWebView2RuntimeFrom as the setup program does:
 *   support_call DLL URL SIGNER
 * prints its message and exits with its result (0: installed, 1: refused or failed), or 9 when
 * the DLL or the export cannot be loaded. */
#include <stdio.h>
#include <windows.h>

typedef int(__cdecl* Install)(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*, int);

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    return 9;
  }
  HMODULE dll = LoadLibraryW(argv[1]);
  /* Through void (*)(void), which any function pointer type may be cast from and to. */
  Install install = dll != NULL
                        ? (Install)(void (*)(void))GetProcAddress(dll, "InstallWebView2RuntimeFrom")
                        : NULL;
  if (install == NULL) {
    return 9;
  }
  wchar_t message[1024];
  const int result = install(argv[2], argv[3], L"Quorvel", message, 1024);
  char text[4096];
  WideCharToMultiByte(CP_UTF8, 0, message, -1, text, sizeof text, NULL, NULL);
  printf("%s\n", text);
  return result;
}
