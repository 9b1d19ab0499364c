#include "shell/win32/recovery_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/windows_text.h"
#include "shell/platform.h"

namespace kestrav::win32 {
namespace {

constexpr wchar_t kDialogClass[] = L"Kestrav Recovery Dialog";
constexpr int kReloadButton = 1;
constexpr int kOtherButton = 2;

void register_dialog_class(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kDialogClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw platform::Error("cannot register the recovery dialog's class: " +
                          os_error_text(GetLastError()));
  }
}

// The height `text` takes in `font`, broken into lines `width` wide.
int text_height(HWND window, HFONT font, const std::wstring& text, int width) {
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  RECT bounds{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return bounds.bottom;
}

// The dialog keys, which the shell's message loop does not run: Enter presses the focused
// button, Escape is the close box, Tab goes to the other button.
LRESULT CALLBACK button_keys(HWND button, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                             DWORD_PTR) {
  if (message == WM_KEYDOWN) {
    HWND dialog = GetParent(button);
    switch (wparam) {
      case VK_RETURN:
        // The dialog, and this button, may be gone on return.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        return 0;
      case VK_ESCAPE:
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        return 0;
      case VK_TAB:
        SetFocus(GetNextDlgTabItem(dialog, button, GetKeyState(VK_SHIFT) < 0));
        return 0;
      default:
        break;
    }
  }
  return DefSubclassProc(button, message, wparam, lparam);
}

HWND make_child(HWND parent, const wchar_t* type, const std::wstring& text, DWORD style, int id,
                HFONT font) {
  HWND child = CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (child != nullptr) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if ((style & WS_TABSTOP) != 0) {
      SetWindowSubclass(child, button_keys, 0, 0);
    }
  }
  return child;
}

}  // namespace

RecoveryDialogWindow::RecoveryDialogWindow(HWND owner, const platform::RecoveryDialog& texts,
                                           std::function<void(Answer)> answered)
    : owner_(owner), answered_(std::move(answered)) {
  register_dialog_class(procedure);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  LOGFONTW bold = metrics.lfMessageFont;
  bold.lfWeight = FW_BOLD;
  bold_font_ = CreateFontIndirectW(&bold);
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, widen(texts.title).c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) {
    const DWORD error = GetLastError();
    DeleteObject(font_);
    DeleteObject(bold_font_);
    throw platform::Error("cannot show the recovery dialog: " + os_error_text(error));
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  lay_out(texts);
  ShowWindow(window_, SW_SHOWNORMAL);
}

RecoveryDialogWindow::~RecoveryDialogWindow() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  DeleteObject(font_);
  DeleteObject(bold_font_);
}

void RecoveryDialogWindow::lay_out(const platform::RecoveryDialog& texts) {
  const UINT dpi = GetDpiForWindow(window_);
  auto scaled = [dpi](int length) { return MulDiv(length, static_cast<int>(dpi), 96); };
  const int margin = scaled(16);
  const int width = scaled(380);
  const int button_width = scaled(88);
  const int button_height = scaled(26);
  const std::wstring message = widen(texts.message);
  const std::wstring detail = widen(texts.detail);

  int y = margin;
  const int message_height = text_height(window_, bold_font_, message, width);
  MoveWindow(make_child(window_, L"STATIC", message, SS_NOPREFIX, 0, bold_font_), margin, y, width,
             message_height, FALSE);
  y += message_height + scaled(8);
  const int detail_height = text_height(window_, font_, detail, width);
  MoveWindow(make_child(window_, L"STATIC", detail, SS_NOPREFIX, 0, font_), margin, y, width,
             detail_height, FALSE);
  y += detail_height + margin;
  // The reload first from the right, as the one most asked for; it has the focus.
  HWND reload = make_child(window_, L"BUTTON", widen(texts.reload_label),
                           WS_TABSTOP | BS_DEFPUSHBUTTON, kReloadButton, font_);
  HWND other = make_child(window_, L"BUTTON", widen(texts.other_label), WS_TABSTOP | BS_PUSHBUTTON,
                          kOtherButton, font_);
  const int right = margin + width;
  MoveWindow(reload, right - button_width, y, button_width, button_height, FALSE);
  MoveWindow(other, right - 2 * button_width - scaled(8), y, button_width, button_height, FALSE);
  y += button_height + margin;

  RECT frame{0, 0, width + 2 * margin, y};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
  const int outer_width = frame.right - frame.left;
  const int outer_height = frame.bottom - frame.top;
  // Over the middle of the window it belongs to.
  RECT owner{};
  GetWindowRect(owner_, &owner);
  const int left = owner.left + std::max(0L, (owner.right - owner.left - outer_width) / 2);
  const int top = owner.top + std::max(0L, (owner.bottom - owner.top - outer_height) / 3);
  SetWindowPos(window_, nullptr, left, top, outer_width, outer_height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(reload);
}

void RecoveryDialogWindow::finish(Answer answer) {
  // The dialog goes first: the answer may show the next one, or end this object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  window_ = nullptr;
  auto answered = std::move(answered_);
  answered(answer);
}

LRESULT CALLBACK RecoveryDialogWindow::procedure(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
  auto* dialog = reinterpret_cast<RecoveryDialogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (dialog != nullptr) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wparam) == BN_CLICKED &&
            (LOWORD(wparam) == kReloadButton || LOWORD(wparam) == kOtherButton)) {
          dialog->finish(LOWORD(wparam) == kReloadButton ? Answer::reload : Answer::other);
          return 0;
        }
        break;
      case WM_CLOSE:
        dialog->finish(Answer::dismissed);
        return 0;
      case WM_DESTROY:
        // Gone with its owner: nobody is answered.
        dialog->window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kestrav::win32
