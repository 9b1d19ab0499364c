#include "shell/gtk/load_retry.h"

#include <chrono>
#include <string>

#include "shell/gtk/shell_world.h"
#include "shell/load_error_page.h"

namespace kestrav::gtk {
namespace {

// Failures of the network, which a later try may get past.
bool network_failure(const GError* error) {
  return error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR ||
         (error->domain == WEBKIT_NETWORK_ERROR && error->code != WEBKIT_NETWORK_ERROR_CANCELLED);
}

constexpr char kButtonChannel[] = "loadErrorReload";

std::string button_script() {
  return "document.addEventListener('click', (event) => {\n"
         "  if (event.isTrusted && event.target.id === '" +
         std::string(platform::kLoadErrorReloadButton) + "') window.webkit.messageHandlers." +
         kButtonChannel +
         ".postMessage('');\n"
         "}, true);";
}

}  // namespace

LoadRetry::LoadRetry(WebKitWebView* view, platform::HandlerGuard& guard)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      guard_(guard),
      content_(WEBKIT_USER_CONTENT_MANAGER(
          g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      monitor_(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()))) {
  listen_in_shell_world(content_, kButtonChannel, on_button, this);
  add_shell_world_script(content_, button_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
}

LoadRetry::~LoadRetry() {
  stop_timer();
  g_signal_handlers_disconnect_by_data(monitor_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
  g_object_unref(monitor_);
  g_object_unref(view_);
}

gboolean LoadRetry::on_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                              gpointer self) {
  auto* retry = static_cast<LoadRetry*>(self);
  retry->failed_ = true;
  if (!network_failure(error) || uri == nullptr) {
    return FALSE;  // the engine's own page, or none for a cancelled load
  }
  return retry->guard_.guard(FALSE, [&] {
    const std::string page = platform::load_error_page(error->message);
    ++retry->failures_;
    retry->error_page_pending_ = true;
    // At the failing address, so that reloading it tries that address again.
    webkit_web_view_load_alternate_html(view, page.c_str(), uri, nullptr);
    return TRUE;
  });
}

void LoadRetry::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* retry = static_cast<LoadRetry*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    // The error page's own load, or a new one that takes its place.
    retry->showing_error_ = retry->error_page_pending_;
    retry->error_page_pending_ = false;
    retry->failed_ = false;
    retry->stop_timer();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    if (retry->showing_error_ && retry->timer_ == 0) {
      const auto delay = platform::load_retry_delay(retry->failures_);
      retry->timer_ = g_timeout_add(static_cast<guint>(delay.count()), on_timer, self);
    } else if (!retry->showing_error_ && !retry->failed_) {
      retry->failures_ = 0;
    }
  }
}

void LoadRetry::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  auto* retry = static_cast<LoadRetry*>(self);
  if (available && retry->timer_ != 0) {
    retry->retry();
  }
}

void LoadRetry::on_button(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  auto* retry = static_cast<LoadRetry*>(self);
  if (retry->showing_error_) {  // any other page's button is the page's own
    retry->retry();
  }
}

gboolean LoadRetry::on_timer(gpointer self) {
  auto* retry = static_cast<LoadRetry*>(self);
  retry->timer_ = 0;
  retry->retry();
  return G_SOURCE_REMOVE;
}

void LoadRetry::retry() {
  stop_timer();
  webkit_web_view_reload(view_);
}

void LoadRetry::stop_timer() {
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
}

}  // namespace kestrav::gtk
