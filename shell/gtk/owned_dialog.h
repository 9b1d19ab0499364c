#pragma once
// A dialog window its owner closes itself. The dialog is held with a reference of its own, since
// GTK may destroy it with its parent window first; closing disconnects the owner's handlers
// before the dialog goes, so that none of them runs while it is destroyed.

#include <gtk/gtk.h>

namespace kestrav::gtk {

class OwnedDialog {
 public:
  // `handlers` is the data the owner connects the dialog's signal handlers with.
  explicit OwnedDialog(gpointer handlers) : handlers_(handlers) {}
  ~OwnedDialog() { close(); }

  OwnedDialog(const OwnedDialog&) = delete;
  OwnedDialog& operator=(const OwnedDialog&) = delete;

  // Holds a new dialog while none is open.
  void hold(GtkWidget* dialog);
  // Nothing once closed.
  GtkWidget* get() const { return dialog_; }
  explicit operator bool() const { return dialog_ != nullptr; }
  // Destroys the dialog and lets it go; nothing when none is open. get() is nullptr already while
  // GTK destroys it.
  void close();

 private:
  gpointer handlers_;
  GtkWidget* dialog_ = nullptr;
};

}  // namespace kestrav::gtk
