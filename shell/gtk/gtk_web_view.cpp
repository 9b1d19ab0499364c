#include "shell/gtk/gtk_web_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/host_message.h"
#include "bridge/input_limits.h"
#include "shell/gtk/cookie_store.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/shell_world.h"
#include "shell/gtk/uri_scheme.h"
#include "shell/host_defaults.h"
#include "shell/top_frame_channel.h"

namespace kestrav::gtk {

struct GtkShellWebView::Scheme {
  GtkShellWebView* view;  // nullptr once the view is gone
  std::string name;
};

namespace {

// The engine keeps the UTF-8 buffer of each string it hands over for a while after: a flood of
// large texts sent in pieces of this many code units leaves buffers of a piece's size behind, not
// of a whole text's.
constexpr std::size_t kHostMessagePiece = std::size_t{1024} * 1024;

WebKitWebsiteDataManager* data_manager(const std::optional<std::string>& folder, bool incognito) {
  if (incognito) {
    return webkit_website_data_manager_new_ephemeral();
  }
  if (folder) {
    return webkit_website_data_manager_new("base-data-directory", folder->c_str(),
                                           "base-cache-directory", folder->c_str(), nullptr);
  }
  return webkit_website_data_manager_new(nullptr);
}

WebKitSettings* engine_settings(const platform::WebViewSettings& wanted) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, wanted.script_enabled);
  // Also keeps the inspector's entry out of the context menu.
  webkit_settings_set_enable_developer_extras(settings, wanted.developer_tools);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, wanted.swipe_navigation);
  // A page restored from the cache commits as a new load, which ends the view's listeners and
  // channel data while the page keeps running on them: Back loads the page afresh instead.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  if (wanted.user_agent) {
    webkit_settings_set_user_agent(settings, wanted.user_agent->c_str());
  }
  return settings;
}

using OwnedValue = std::unique_ptr<JSCValue, void (*)(gpointer)>;

OwnedValue owned(JSCValue* value) {
  return OwnedValue(value, &g_object_unref);
}

// The engine's UTF-8 copy of a string value, kept as it is.
SharedText utf8_text(JSCValue* text) {
  GBytes* bytes = jsc_value_to_string_as_bytes(text);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return share_text(std::shared_ptr<GBytes>(bytes, &g_bytes_unref), std::string_view(data, size));
}

std::size_t length_of(JSCValue* value) {
  return static_cast<std::size_t>(
      std::max(0, jsc_value_to_int32(owned(jsc_value_object_get_property(value, "length")).get())));
}

// The head of a text that is not read out whole: as many UTF-16 code units as the head has
// bytes, which is at least as long.
bridge::HostMessage unread_text(JSCValue* text) {
  auto head = owned(jsc_value_object_invoke_method(text, "slice", G_TYPE_INT, 0, G_TYPE_INT,
                                                   static_cast<int>(bridge::kHostMessageHead),
                                                   G_TYPE_NONE));
  return bridge::HostMessage{.text = utf8_text(head.get()), .cut = false, .unread = true};
}

// The text a page posted, as the shell's forwarder sends it (shell/top_frame_channel.h): the text
// itself, its pieces, or for one over the bound its head alone. Nothing for any other value,
// which the forwarder never sends. A text the shell has no room to parse is not read out: the
// engine's UTF-8 copy of a long one takes the main thread tens of milliseconds, which the short
// requests behind it would wait for. Its length in UTF-16 code units is at most its UTF-8 size.
std::optional<bridge::HostMessage> read_posted_text(JSCValue* value,
                                                    const std::function<bool(std::size_t)>& room) {
  if (jsc_value_is_string(value)) {
    if (!room(length_of(value))) {
      return unread_text(value);
    }
    return bridge::HostMessage{utf8_text(value), false};
  }
  if (jsc_value_is_array(value)) {
    const std::int32_t count =
        jsc_value_to_int32(owned(jsc_value_object_get_property(value, "length")).get());
    std::size_t length = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      auto piece = owned(jsc_value_object_get_property_at_index(value, static_cast<guint>(i)));
      if (!jsc_value_is_string(piece.get())) {
        return std::nullopt;
      }
      length += length_of(piece.get());
    }
    if (count > 0 && !room(length)) {
      return unread_text(owned(jsc_value_object_get_property_at_index(value, 0)).get());
    }
    bridge::HostMessagePieces pieces;
    for (std::int32_t i = 0; i < count; ++i) {
      auto piece = owned(jsc_value_object_get_property_at_index(value, static_cast<guint>(i)));
      if (!jsc_value_is_string(piece.get())) {
        return std::nullopt;
      }
      if (!pieces.add(*utf8_text(piece.get()))) {
        break;
      }
    }
    return std::move(pieces).take();
  }
  if (!jsc_value_is_object(value)) {
    return std::nullopt;
  }
  auto head = owned(jsc_value_object_get_property(value, "head"));
  if (!jsc_value_is_string(head.get())) {
    return std::nullopt;
  }
  return bridge::HostMessage{utf8_text(head.get()), true};
}

// The engine's request, answered once on the main thread.
class SchemeRequestSink : public platform::ResponseSink {
 public:
  explicit SchemeRequestSink(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  SchemeRequestSink(const SchemeRequestSink&) = delete;
  SchemeRequestSink& operator=(const SchemeRequestSink&) = delete;
  ~SchemeRequestSink() override { g_object_unref(request_); }
  void send(http::Response response) override {
    finish_scheme_request(request_, std::move(response));
  }

 private:
  WebKitURISchemeRequest* request_;
};

std::string page_address(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

}  // namespace

GtkShellWebView::GtkShellWebView(GtkShellWindow& window, const platform::WebViewSetup& setup)
    : WebViewCore(window.loop()), window_(window), loop_(window.loop()) {
  WebKitWebsiteDataManager* data = data_manager(setup.data_folder, setup.incognito);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (setup.data_folder && !setup.incognito) {
    keep_cookies(context_, *setup.data_folder);
  }
  downloads_.emplace(context_, window.widget(), loop_);

  content_ = webkit_user_content_manager_new();
  // The engine does not say which frame posted: its handler is kept in the shell's own script
  // world, where only the top frame's forwarder runs (shell/top_frame_channel.h).
  listen_in_shell_world(content_, kHostMessageChannel, on_script_message, this);
  const std::string event_type = platform::make_message_event_type();
  add_shell_world_script(
      content_,
      platform::top_frame_forwarder_script(
          std::string("window.webkit.messageHandlers.") + kHostMessageChannel, event_type,
          {.limit = bridge::kMaxJsonText,
           .head = bridge::kHostMessageHead,
           .piece = kHostMessagePiece})
          .c_str(),
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  add_user_script(platform::page_sender_script(platform::host_bridge_script("post"), event_type),
                  WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);

  WebKitSettings* settings = engine_settings(setup.settings);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content_, "settings", settings,
                                       nullptr));
  g_object_unref(settings);
  if (setup.settings.background_color) {
    const Color& color = *setup.settings.background_color;
    GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
    webkit_web_view_set_background_color(view_, &rgba);
  }

  recovery_.emplace(
      view_, window.widget(), [this] { document_lost(); }, setup.product_name, loop_);

  GtkWidget* widget = GTK_WIDGET(view_);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  if (!setup.settings.default_context_menus) {
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  }
  if (setup.drag_drop_enabled) {
    drags_.emplace(widget, loop_,
                   [this](const platform::WindowEvent& event) { window_.notify(event); });
  }
  keys_.emplace(view_, window.widget(), setup.settings.browser_accelerator_keys, loop_);
  permissions_.emplace(view_, window.widget(), loop_);
  retries_.emplace(view_, loop_);
  gtk_widget_show(widget);
}

GtkShellWebView::~GtkShellWebView() {
  drags_.reset();
  keys_.reset();
  permissions_.reset();
  retries_.reset();
  g_signal_handlers_disconnect_by_data(content_, this);
  if (view_ != nullptr) {
    GtkWidget* widget = GTK_WIDGET(view_);
    g_signal_handlers_disconnect_by_data(widget, this);
    recovery_.reset();
    forget_view();
    gtk_widget_destroy(widget);
  }
  for (Scheme* scheme : schemes_) {
    scheme->view = nullptr;
  }
  downloads_.reset();
  g_object_unref(content_);
  g_object_unref(context_);
}

void GtkShellWebView::forget_view() {
  view_ = nullptr;
  close();
}

void GtkShellWebView::add_initialization_script(std::string script) {
  add_user_script(script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
}

void GtkShellWebView::add_user_script(const std::string& script,
                                      WebKitUserContentInjectedFrames frames) {
  WebKitUserScript* user_script = webkit_user_script_new(
      script.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);
}

void GtkShellWebView::route_scheme(const std::string& name) {
  auto* scheme = new Scheme{this, name};
  schemes_.push_back(scheme);
  webkit_web_context_register_uri_scheme(context_, name.c_str(), on_scheme_request, scheme,
                                         [](gpointer data) { delete static_cast<Scheme*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure, or an https page's requests are blocked as mixed content before the handler runs.
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

void GtkShellWebView::navigate(const std::string& url) {
  if (view_ != nullptr) {
    webkit_web_view_load_uri(view_, url.c_str());
  }
}

void GtkShellWebView::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkShellWebView::on_destroy(GtkWidget* widget, gpointer self) {
  auto* web_view = static_cast<GtkShellWebView*>(self);
  web_view->drags_.reset();
  web_view->recovery_.reset();
  web_view->permissions_.reset();
  web_view->retries_.reset();
  g_signal_handlers_disconnect_by_data(widget, self);
  web_view->forget_view();
}

void GtkShellWebView::on_close(WebKitWebView* view, gpointer) {
  // window.close() from the page takes the web view away; its window stays.
  gtk_widget_destroy(GTK_WIDGET(view));
}

gboolean GtkShellWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  auto* web_view = static_cast<GtkShellWebView*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
      !web_view->has_navigation_handler()) {
    return FALSE;  // the engine's own decision
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (web_view->allow_navigation(uri != nullptr ? uri : "")) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkShellWebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // new-window requests open nothing
}

gboolean GtkShellWebView::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                          WebKitHitTestResult*, gpointer) {
  return TRUE;  // no menu
}

void GtkShellWebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* web_view = static_cast<GtkShellWebView*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    web_view->document_committed();
    // While a later navigation is under way the view's address is the one being loaded; the
    // document that posts is the one committed here. This holds across sites because the view's
    // documents share one web process (its context does not swap processes), whose messages
    // arrive in order with its commits; with swapping on, an old document's last messages arrive
    // after the new one commits (e2e case cross-site).
    web_view->committed_address_ = page_address(view);
  }
  if (!web_view->has_page_load_handler() || event == WEBKIT_LOAD_REDIRECTED) {
    return;
  }
  auto stage = event == WEBKIT_LOAD_STARTED     ? platform::PageLoadStage::started
               : event == WEBKIT_LOAD_COMMITTED ? platform::PageLoadStage::committed
                                                : platform::PageLoadStage::finished;
  web_view->report_page_load(stage, page_address(view));
}

void GtkShellWebView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                        gpointer self) {
  auto* web_view = static_cast<GtkShellWebView*>(self);
  if (!web_view->has_host_message_handler() || web_view->view_ == nullptr) {
    return;
  }
  // Copies allocate: inside the guard, so that a failure cannot cross the engine's frames.
  web_view->loop_.guard([&] {
    std::optional<bridge::HostMessage> posted = read_posted_text(
        webkit_javascript_result_get_js_value(message),
        [web_view](std::size_t bytes) { return web_view->host_message_room(bytes); });
    if (!posted) {
      return;
    }
    web_view->deliver_host_message(std::move(*posted), web_view->committed_address_);
  });
}

void GtkShellWebView::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<Scheme*>(data);
  if (scheme->view == nullptr) {
    finish_scheme_request(request, platform::unanswered_response());
    return;
  }
  scheme->view->loop_.guard([&] {
    scheme->view->handle_scheme_request(scheme->name, read_scheme_request(request),
                                        std::make_unique<SchemeRequestSink>(request));
  });
}

}  // namespace kestrav::gtk
