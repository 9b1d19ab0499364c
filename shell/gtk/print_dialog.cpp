#include "shell/gtk/print_dialog.h"

#include <gtk/gtkunixprint.h>

namespace kestrav::gtk {

PrintDialog::PrintDialog(WebKitWebView* view, GtkWindow* parent, platform::HandlerGuard& guard)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), parent_(parent), guard_(guard) {
  g_signal_connect(view_, "print", G_CALLBACK(on_print_request), this);
}

PrintDialog::~PrintDialog() {
  g_signal_handlers_disconnect_by_data(view_, this);
  dialog_.close();
  g_object_unref(view_);
}

gboolean PrintDialog::on_print_request(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  static_cast<PrintDialog*>(self)->open();
  return TRUE;
}

void PrintDialog::open() {
  if (dialog_) {
    gtk_window_present(GTK_WINDOW(dialog_.get()));
    return;
  }
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", parent_);
  dialog_.hold(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  gtk_widget_show(dialog);
}

void PrintDialog::on_response(GtkDialog*, gint response, gpointer self) {
  auto* print = static_cast<PrintDialog*>(self);
  GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(print->dialog_.get());
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
  if (response == GTK_RESPONSE_OK && printer != nullptr) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
    gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    WebKitPrintOperation* operation = webkit_print_operation_new(print->view_);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(dialog));
    // The operation lives until its job has been handed over.
    g_signal_connect(operation, "finished", G_CALLBACK(g_object_unref), nullptr);
    webkit_print_operation_print(operation);
    g_object_unref(settings);
  }
  print->dialog_.close();
}

}  // namespace kestrav::gtk
