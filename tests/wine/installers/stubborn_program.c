/* Stands in for an installed program that does not close when asked: shows a window titled
 * "Stubborn" that ignores close requests, and ends by itself after the number of seconds given
 * as its argument (30 when none is given). */
#include <stdlib.h>
#include <windows.h>

static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

int wmain(int argc, wchar_t** argv) {
  const UINT seconds = argc > 1 ? (UINT)_wtoi(argv[1]) : 30;
  WNDCLASSW window_class = {0};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(NULL);
  window_class.lpszClassName = L"Stubborn";
  RegisterClassW(&window_class);
  HWND window = CreateWindowW(L"Stubborn", L"Stubborn", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CW_USEDEFAULT, CW_USEDEFAULT, 300, 200, NULL, NULL,
                              window_class.hInstance, NULL);
  if (window == NULL) {
    return 3;
  }
  SetTimer(window, 1, seconds * 1000, NULL);
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    if (message.message == WM_TIMER) {
      break;
    }
    DispatchMessageW(&message);
  }
  return 0;
}
