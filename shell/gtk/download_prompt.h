#pragma once
// Every download a page starts waits for the user: GTK's native file chooser asks where to save
// it, and the engine writes nothing until the user has chosen a place. Cancelling the chooser
// cancels the download. One chooser at a time: a download that asks while one is open is
// cancelled. The chooser offers the page's suggested name only as a bare file name, and does not
// hold its window: closing the window cancels the download it asks for.

#include <webkit2/webkit2.h>

#include <vector>

#include "shell/handler_guard.h"

namespace kestrav::gtk {

class DownloadPrompt {
 public:
  // `parent` is the window the chooser belongs to; it must outlive this object.
  DownloadPrompt(WebKitWebContext* context, GtkWindow* parent, platform::HandlerGuard& guard);
  // Lets go of every download it watches; one still waiting for the user is cancelled with its
  // chooser.
  ~DownloadPrompt();

  DownloadPrompt(const DownloadPrompt&) = delete;
  DownloadPrompt& operator=(const DownloadPrompt&) = delete;

 private:
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                        gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);
  static void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer self);

  void ask(WebKitDownload* download, const char* suggested_name);
  // Stops watching the download and gives back its reference.
  void forget(WebKitDownload* download);
  void close_chooser();

  WebKitWebContext* context_;
  GtkWindow* parent_;
  platform::HandlerGuard& guard_;
  std::vector<WebKitDownload*> watched_;  // each with a reference
  GtkFileChooserNative* chooser_ = nullptr;
  WebKitDownload* asking_ = nullptr;  // the chooser's download, with a reference
};

}  // namespace kestrav::gtk
