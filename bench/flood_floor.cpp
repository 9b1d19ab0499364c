// The floor for a flood of page texts: the least a GTK + WebKitGTK program does to take texts and
// request bodies from a page. One script message handler, "floor", drops every text longer than
// a short one unread and answers a short one ("short:<id>") at once with
// window.__floorAnswer(<id>); the "ipc" scheme answers every request at once with an empty 200,
// its body unread. Closing the window ends it with status 0.

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

// A text longer than this is dropped unread: it is only measured.
constexpr double kShort = 64;

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) {
    return;
  }
  JSCContext* context = jsc_value_get_context(value);
  JSCValue* measure = jsc_context_evaluate(context, "(s) => s.length", -1);
  JSCValue* length = jsc_value_function_call(measure, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  const double size = jsc_value_to_double(length);
  g_object_unref(length);
  g_object_unref(measure);
  if (size > kShort) {
    return;
  }
  gchar* text = jsc_value_to_string(value);
  std::string posted(text);
  g_free(text);
  if (posted.starts_with("short:")) {
    std::string script = "window.__floorAnswer(" + posted.substr(6) + ")";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE_URL\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "ipc", on_request, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(
      webkit_web_context_get_security_manager(context), "ipc");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "floor");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quorvel");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_message), view);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
