#pragma once
// Every download a page starts waits for the user: GTK's native file chooser asks where to save
// it, and the engine writes nothing until the user has chosen a place. Cancelling the chooser
// cancels the download.

#include <webkit2/webkit2.h>

#include "shell/handler_guard.h"

namespace kestrav::gtk {

class DownloadPrompt {
 public:
  // `parent` is the window the chooser belongs to; it must outlive this object.
  DownloadPrompt(WebKitWebContext* context, GtkWindow* parent, platform::HandlerGuard& guard);
  ~DownloadPrompt();

  DownloadPrompt(const DownloadPrompt&) = delete;
  DownloadPrompt& operator=(const DownloadPrompt&) = delete;

 private:
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                        gpointer self);

  void ask(WebKitDownload* download, const char* suggested_name);

  WebKitWebContext* context_;
  GtkWindow* parent_;
  platform::HandlerGuard& guard_;
};

}  // namespace kestrav::gtk
