#pragma once
// The window's own small dialog for recovery questions and messages: owned by the window, not
// modal, so that the window can still be closed (and the dialog goes with it) while it shows.

#include <windows.h>

#include <functional>

#include "shell/recovery.h"

namespace kestrav::win32 {

class RecoveryDialogWindow {
 public:
  enum class Answer { reload, other, dismissed };
  // `answered` runs once, on the main thread, when a button is pressed or the dialog's own close
  // box is; the dialog is gone by then. Not when the dialog goes with its owner or this object.
  // Throws platform::Error.
  RecoveryDialogWindow(HWND owner, const platform::RecoveryDialog& texts,
                       std::function<void(Answer)> answered);
  ~RecoveryDialogWindow();
  RecoveryDialogWindow(const RecoveryDialogWindow&) = delete;
  RecoveryDialogWindow& operator=(const RecoveryDialogWindow&) = delete;

  bool open() const { return window_ != nullptr; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void lay_out(const platform::RecoveryDialog& texts);
  void finish(Answer answer);

  HWND owner_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  std::function<void(Answer)> answered_;
};

}  // namespace kestrav::win32
