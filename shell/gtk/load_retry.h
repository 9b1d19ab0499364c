#pragma once
// A main-frame load that fails for the network (refused, name not found, no route) shows the
// shell's page of a failed load (shell/load_error_page.h) at the failing address, and is tried
// again by itself: after a wait that grows while it keeps failing, and at once when GIO's network
// monitor says the network is back. Any other failure keeps the engine's own page. The page's
// Reload button is seen from the shell's own script world: a reload asked by the page itself
// would show an empty document in place of the substituted error page.

#include <webkit2/webkit2.h>

#include "shell/handler_guard.h"

namespace kestrav::gtk {

class LoadRetry {
 public:
  LoadRetry(WebKitWebView* view, platform::HandlerGuard& guard);
  ~LoadRetry();

  LoadRetry(const LoadRetry&) = delete;
  LoadRetry& operator=(const LoadRetry&) = delete;

 private:
  static gboolean on_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                            gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean on_timer(gpointer self);
  static void on_button(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);

  void retry();
  void stop_timer();

  WebKitWebView* view_;  // with a reference
  platform::HandlerGuard& guard_;
  WebKitUserContentManager* content_;  // with a reference
  GNetworkMonitor* monitor_;
  unsigned failures_ = 0;            // in a row
  bool error_page_pending_ = false;  // asked for, not yet started
  bool showing_error_ = false;       // the error page is loading or shown
  bool failed_ = false;              // the load under way has failed
  guint timer_ = 0;                  // the next try, while the error page is shown
};

}  // namespace kestrav::gtk
