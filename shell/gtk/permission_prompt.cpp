#include "shell/gtk/permission_prompt.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gtk/shell_world.h"

namespace kestrav::gtk {
namespace {

// A page asking again and again while a prompt is open waits in line up to this many times;
// past it, it is denied.
constexpr std::size_t kMaxWaiting = 16;

// Nothing when the request is not one the runtime asks the user about.
std::optional<platform::PermissionKinds> asked_kinds(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return platform::PermissionKinds{.notifications = true};
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return platform::PermissionKinds{.geolocation = true};
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    return platform::PermissionKinds{.clipboard_read = true};
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      return std::nullopt;  // screen sharing needs a picker of what to share
    }
    return platform::PermissionKinds{
        .camera = webkit_user_media_permission_is_for_video_device(media) != FALSE,
        .microphone = webkit_user_media_permission_is_for_audio_device(media) != FALSE};
  }
  return std::nullopt;
}

std::optional<platform::PermissionKinds> queried_kinds(std::string_view name) {
  if (name == "notifications") {
    return platform::PermissionKinds{.notifications = true};
  }
  if (name == "geolocation") {
    return platform::PermissionKinds{.geolocation = true};
  }
  if (name == "camera") {
    return platform::PermissionKinds{.camera = true};
  }
  if (name == "microphone") {
    return platform::PermissionKinds{.microphone = true};
  }
  return std::nullopt;
}

constexpr char kActivationChannel[] = "permissionActivation";

// Each frame says where the user last pressed a key or a button, from the shell's own world, where
// the page can neither post nor change what `location` says.
constexpr char kActivationScript[] = R"(for (const type of ['pointerdown', 'keydown']) {
  addEventListener(type, (event) => {
    if (event.isTrusted) window.webkit.messageHandlers.permissionActivation.postMessage(
        location.origin);
  }, true);
})";

void answer(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

}  // namespace

PermissionPrompt::PermissionPrompt(WebKitWebView* view, GtkWindow* parent,
                                   platform::HandlerGuard& guard)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      content_(WEBKIT_USER_CONTENT_MANAGER(
          g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      parent_(parent),
      guard_(guard) {
  listen_in_shell_world(content_, kActivationChannel, on_activation, this);
  add_shell_world_script(content_, kActivationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_request), this);
  g_signal_connect(view_, "query-permission-state", G_CALLBACK(on_query), this);
}

PermissionPrompt::~PermissionPrompt() {
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
  g_signal_handlers_disconnect_by_data(view_, this);
  dialog_.close();
  for (Waiting& waiting : waiting_) {
    webkit_permission_request_deny(waiting.request);
    g_object_unref(waiting.request);
  }
  g_object_unref(view_);
}

gboolean PermissionPrompt::on_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                      gpointer self) {
  auto* prompt = static_cast<PermissionPrompt*>(self);
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    return FALSE;  // the engine's own grant
  }
  return prompt->guard_.guard(FALSE, [&]() -> gboolean {
    std::optional<platform::PermissionKinds> kinds = asked_kinds(request);
    // Reading the clipboard takes the user's press in the frame that asks, which the engine
    // does not name; the other kinds are asked by the page or by a frame it delegated them to.
    const char* address = kinds && kinds->clipboard_read ? prompt->last_activation_.c_str()
                                                         : webkit_web_view_get_uri(view);
    std::optional<std::string> site =
        kinds && address != nullptr ? platform::permission_site(address) : std::nullopt;
    const platform::PermissionAnswer decided =
        kinds ? prompt->memory_.decide(site, *kinds) : platform::PermissionAnswer::deny;
    if (decided != platform::PermissionAnswer::ask || prompt->waiting_.size() >= kMaxWaiting) {
      answer(request, decided == platform::PermissionAnswer::allow);
      return TRUE;
    }
    prompt->waiting_.push_back(
        {WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), std::move(*site), *kinds});
    prompt->ask_next();
    return TRUE;
  });
}

void PermissionPrompt::on_activation(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                     gpointer self) {
  auto* prompt = static_cast<PermissionPrompt*>(self);
  prompt->guard_.guard([&] {
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    gchar* origin = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    prompt->last_activation_ = origin != nullptr ? origin : "";
    g_free(origin);
  });
}

gboolean PermissionPrompt::on_query(WebKitWebView*, WebKitPermissionStateQuery* query,
                                    gpointer self) {
  auto* prompt = static_cast<PermissionPrompt*>(self);
  return prompt->guard_.guard(FALSE, [&]() -> gboolean {
    std::optional<platform::PermissionKinds> kinds =
        queried_kinds(webkit_permission_state_query_get_name(query));
    if (!kinds) {
      return FALSE;  // the engine's own answer
    }
    gchar* origin =
        webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
    std::optional<std::string> site =
        origin != nullptr ? platform::permission_site(origin) : std::nullopt;
    g_free(origin);
    switch (prompt->memory_.decide(site, *kinds)) {
      case platform::PermissionAnswer::allow:
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
        break;
      case platform::PermissionAnswer::deny:
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
        break;
      case platform::PermissionAnswer::ask:
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
        break;
    }
    return TRUE;
  });
}

void PermissionPrompt::ask_next() {
  while (!dialog_ && !waiting_.empty()) {
    Waiting& first = waiting_.front();
    const platform::PermissionAnswer decided = memory_.decide(first.site, first.kinds);
    std::optional<platform::PermissionPromptText> text =
        platform::permission_prompt_text(first.site, first.kinds);
    if (decided == platform::PermissionAnswer::ask && text) {
      // Not modal: GTK drops a delete request for a window outside a modal grab, and the main
      // window must close whatever a page asks for.
      GtkWidget* dialog =
          gtk_message_dialog_new(parent_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                 GTK_BUTTONS_NONE, "%s", text->message.c_str());
      dialog_.hold(dialog);
      gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
      gtk_dialog_add_button(GTK_DIALOG(dialog), ("_" + text->block).c_str(), GTK_RESPONSE_REJECT);
      gtk_dialog_add_button(GTK_DIALOG(dialog), ("_" + text->allow).c_str(), GTK_RESPONSE_ACCEPT);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
      g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
      gtk_widget_show(dialog);
      return;
    }
    answer(first.request, decided == platform::PermissionAnswer::allow);
    g_object_unref(first.request);
    waiting_.pop_front();
  }
}

void PermissionPrompt::on_response(GtkDialog*, gint response, gpointer self) {
  auto* prompt = static_cast<PermissionPrompt*>(self);
  prompt->guard_.guard([&] {
    Waiting first = prompt->waiting_.front();
    prompt->waiting_.pop_front();
    prompt->dialog_.close();
    const bool allowed = response == GTK_RESPONSE_ACCEPT;
    if (allowed || response == GTK_RESPONSE_REJECT) {
      prompt->memory_.remember(first.site, first.kinds, allowed);
    }
    answer(first.request, allowed);
    g_object_unref(first.request);
    prompt->ask_next();
  });
}

}  // namespace kestrav::gtk
