#include "shell/gtk/gtk_services.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include "shell/gtk/dialog_markup.h"

namespace kestrav::gtk {
namespace {

GtkMessageType message_type(platform::DialogLevel level) {
  switch (level) {
    case platform::DialogLevel::error:
      return GTK_MESSAGE_ERROR;
    case platform::DialogLevel::warning:
      return GTK_MESSAGE_WARNING;
    case platform::DialogLevel::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// Keeps a dialog that may not be cancelled open on Escape and on the close box.
gboolean refuse_delete(GtkWidget*, GdkEvent*, gpointer) {
  return TRUE;
}

}  // namespace

std::optional<std::string> GtkServices::local_app_data_folder() {
  // The XDG data folder, ~/.local/share unless the user moved it.
  const char* folder = g_get_user_data_dir();
  if (folder == nullptr || *folder == '\0') {
    return std::nullopt;
  }
  return std::string(folder);
}

std::string GtkServices::executable_folder() {
  GError* error = nullptr;
  gchar* executable = g_file_read_link("/proc/self/exe", &error);
  if (executable == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    throw platform::Error("cannot find the executable's folder: " + message);
  }
  gchar* folder = g_path_get_dirname(executable);
  std::string result = folder;
  g_free(folder);
  g_free(executable);
  return result;
}

void GtkServices::set_environment_variable(const std::string& name, const std::string& value) {
  if (setenv(name.c_str(), value.c_str(), 1) != 0) {
    throw platform::Error("cannot set the environment variable " + name);
  }
}

void GtkServices::show_message_dialog(const platform::MessageDialog& dialog) {
  GtkWidget* widget = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(dialog.level),
                                             GTK_BUTTONS_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  std::string markup = dialog_markup(dialog.content, dialog.hyperlinks);
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(widget), markup.c_str());
  if (!dialog.cancellable) {
    gtk_window_set_deletable(GTK_WINDOW(widget), FALSE);
    g_signal_connect(widget, "delete-event", G_CALLBACK(refuse_delete), nullptr);
  }
  // Links open in the default browser through the label's own handler; the dialog stays open.
  gtk_dialog_run(GTK_DIALOG(widget));
  gtk_widget_destroy(widget);
}

}  // namespace kestrav::gtk
