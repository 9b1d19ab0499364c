#include "shell/gtk/download_prompt.h"

#include <memory>

namespace kestrav::gtk {
namespace {

// What one open chooser needs when the user answers; the download is held until then.
struct PendingDownload {
  WebKitDownload* download;
  GtkFileChooserNative* chooser;
  platform::HandlerGuard* guard;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDownload> pending(static_cast<PendingDownload*>(data));
  pending->guard->guard([&] {
    gchar* uri = response == GTK_RESPONSE_ACCEPT
                     ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(pending->chooser))
                     : nullptr;
    if (uri != nullptr) {
      // The chooser has asked before replacing a file.
      webkit_download_set_allow_overwrite(pending->download, TRUE);
      webkit_download_set_destination(pending->download, uri);
      g_free(uri);
    } else {
      webkit_download_cancel(pending->download);
    }
  });
  g_object_unref(pending->download);
  g_object_unref(dialog);
}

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
}

void DownloadPrompt::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                         gpointer self) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
}

gboolean DownloadPrompt::on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                               gpointer self) {
  auto* prompt = static_cast<DownloadPrompt*>(self);
  g_signal_handlers_disconnect_by_data(download, self);
  // TRUE without a destination holds the download until the chooser's answer sets one.
  return prompt->guard_.guard(TRUE, [&] {
    prompt->ask(download, suggested_name);
    return TRUE;
  });
}

void DownloadPrompt::ask(WebKitDownload* download, const char* suggested_name) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Save File", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  gtk_file_chooser_set_current_folder(file_chooser, start_folder());
  if (suggested_name != nullptr && *suggested_name != '\0') {
    gtk_file_chooser_set_current_name(file_chooser, suggested_name);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  auto pending = std::make_unique<PendingDownload>(
      PendingDownload{WEBKIT_DOWNLOAD(g_object_ref(download)), chooser, &guard_});
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace kestrav::gtk
