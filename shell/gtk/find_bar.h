#pragma once
// The window's find bar: a small bar over the page's top right corner whose text is looked for
// in the page as it is typed, with the count of matches. Enter and F3 go to the next match,
// Shift with them to the one before, Escape closes the bar and gives the focus back to the page.

#include <webkit2/webkit2.h>

#include "shell/handler_guard.h"

namespace kestrav::gtk {

class FindBar {
 public:
  // The bar is placed in `overlay`, over the web view; both must outlive this object.
  FindBar(WebKitWebView* view, GtkOverlay* overlay, platform::HandlerGuard& guard);
  ~FindBar();

  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the bar with its text selected and the focus in it.
  void open();
  void next();
  void previous();
  void close();

 private:
  static void on_changed(GtkSearchEntry*, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_counted(WebKitFindController*, guint count, gpointer self);
  static void on_failed(WebKitFindController*, gpointer self);

  void search();
  const char* text() const;

  WebKitWebView* view_;
  WebKitFindController* finder_;
  platform::HandlerGuard& guard_;
  GtkWidget* bar_;
  GtkWidget* entry_;
  GtkWidget* count_;
};

}  // namespace kestrav::gtk
