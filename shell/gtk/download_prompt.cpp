#include "shell/gtk/download_prompt.h"

#include <algorithm>
#include <string>

#include "shell/download_name.h"

namespace kestrav::gtk {
namespace {

const char* start_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return downloads != nullptr ? downloads : g_get_home_dir();
}

}  // namespace

DownloadPrompt::DownloadPrompt(WebKitWebContext* context, GtkWindow* parent,
                               platform::HandlerGuard& guard)
    : context_(context), parent_(parent), guard_(guard) {
  g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);
}

DownloadPrompt::~DownloadPrompt() {
  g_signal_handlers_disconnect_by_data(context_, this);
  if (asking_ != nullptr) {
    webkit_download_cancel(asking_);
  }
  close_chooser();
  while (!watched_.empty()) {
    forget(watched_.back());
  }
}

void DownloadPrompt::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                         gpointer self) {
  auto* prompt = static_cast<DownloadPrompt*>(self);
  prompt->watched_.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

void DownloadPrompt::on_finished(WebKitDownload* download, gpointer self) {
  static_cast<DownloadPrompt*>(self)->forget(download);
}

void DownloadPrompt::forget(WebKitDownload* download) {
  auto found = std::ranges::find(watched_, download);
  if (found == watched_.end()) {
    return;
  }
  watched_.erase(found);
  g_signal_handlers_disconnect_by_data(download, this);
  g_object_unref(download);
}

gboolean DownloadPrompt::on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                               gpointer self) {
  auto* prompt = static_cast<DownloadPrompt*>(self);
  // TRUE without a destination holds the download until the chooser's answer sets one.
  return prompt->guard_.guard(TRUE, [&] {
    if (prompt->chooser_ != nullptr) {
      webkit_download_cancel(download);  // one chooser at a time
    } else {
      prompt->ask(download, suggested_name);
    }
    return TRUE;
  });
}

void DownloadPrompt::ask(WebKitDownload* download, const char* suggested_name) {
  chooser_ = gtk_file_chooser_native_new("Save File", parent_, GTK_FILE_CHOOSER_ACTION_SAVE,
                                         "_Save", "_Cancel");
  asking_ = WEBKIT_DOWNLOAD(g_object_ref(download));
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser_);
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  gtk_file_chooser_set_current_folder(file_chooser, start_folder());
  const std::string name =
      platform::download_file_name(suggested_name != nullptr ? suggested_name : "");
  if (!name.empty()) {
    gtk_file_chooser_set_current_name(file_chooser, name.c_str());
  }
  // Not modal: GTK drops a delete request for a window outside a modal grab, so a page could
  // keep the main window from closing by starting a download. Closing the window ends this
  // prompt, which cancels the download with its chooser.
  g_signal_connect(chooser_, "response", G_CALLBACK(on_chooser_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_));
}

void DownloadPrompt::on_chooser_response(GtkNativeDialog*, gint response, gpointer self) {
  auto* prompt = static_cast<DownloadPrompt*>(self);
  prompt->guard_.guard([&] {
    gchar* uri = response == GTK_RESPONSE_ACCEPT
                     ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(prompt->chooser_))
                     : nullptr;
    if (uri != nullptr) {
      // The chooser has asked before replacing a file.
      webkit_download_set_allow_overwrite(prompt->asking_, TRUE);
      webkit_download_set_destination(prompt->asking_, uri);
      g_free(uri);
    } else {
      webkit_download_cancel(prompt->asking_);
    }
  });
  prompt->close_chooser();
}

void DownloadPrompt::close_chooser() {
  if (chooser_ == nullptr) {
    return;
  }
  g_signal_handlers_disconnect_by_data(chooser_, this);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_));
  g_object_unref(chooser_);
  chooser_ = nullptr;
  g_object_unref(asking_);
  asking_ = nullptr;
}

}  // namespace kestrav::gtk
