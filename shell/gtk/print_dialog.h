#pragma once
// Printing a web view's page through GTK's print dialog, shown without a modal grab: the engine's
// own dialog runs a modal loop of its own, in which GTK drops the main window's close request,
// so a page calling print() could keep the window open. One dialog at a time; closing the window
// closes it.

#include <webkit2/webkit2.h>

#include "shell/gtk/owned_dialog.h"
#include "shell/handler_guard.h"

namespace kestrav::gtk {

class PrintDialog {
 public:
  // Also answers the page's own print requests. `parent` must outlive this object.
  PrintDialog(WebKitWebView* view, GtkWindow* parent, platform::HandlerGuard& guard);
  ~PrintDialog();

  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

  void open();

 private:
  static gboolean on_print_request(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static void on_response(GtkDialog*, gint response, gpointer self);

  WebKitWebView* view_;  // with a reference
  GtkWindow* parent_;
  platform::HandlerGuard& guard_;
  OwnedDialog dialog_{this};
};

}  // namespace kestrav::gtk
