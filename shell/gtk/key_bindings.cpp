#include "shell/gtk/key_bindings.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "shell/gtk/key_chord.h"
#include "shell/gtk/shell_world.h"

namespace kestrav::gtk {
namespace {

// X11's buttons for the mouse's side buttons.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

constexpr char kArrowChannel[] = "runtimeArrowKey";

// Told once the page's own listeners have all run; a key made up by script is not the user's.
constexpr char kArrowScript[] = R"(addEventListener('keydown', (event) => {
  if (!event.isTrusted || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight')) return;
  setTimeout(() => {
    if (event.defaultPrevented) return;
    window.webkit.messageHandlers.runtimeArrowKey.postMessage(
        [event.key, event.ctrlKey, event.shiftKey, event.altKey].join(' '));
  });
}, true);)";

// What the script posts: the key's name and its three modifiers.
std::optional<platform::KeyChord> arrow_chord(std::string_view posted) {
  platform::KeyChord chord;
  if (posted.starts_with("ArrowLeft ")) {
    chord.named = platform::NamedKey::left;
  } else if (posted.starts_with("ArrowRight ")) {
    chord.named = platform::NamedKey::right;
  } else {
    return std::nullopt;
  }
  posted.remove_prefix(posted.find(' ') + 1);
  bool* flags[] = {&chord.control, &chord.shift, &chord.alt};
  for (bool* flag : flags) {
    const std::size_t end = std::min(posted.find(' '), posted.size());
    *flag = posted.substr(0, end) == "true";
    posted.remove_prefix(std::min(end + 1, posted.size()));
  }
  return chord;
}

}  // namespace

KeyBindings::KeyBindings(WebKitWebView* view, GtkWindow* window, bool accelerator_keys,
                         platform::HandlerGuard& guard)
    : view_(view),
      content_(WEBKIT_USER_CONTENT_MANAGER(
          g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      accelerator_keys_(accelerator_keys),
      guard_(guard) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show(overlay);
  find_bar_.emplace(view, GTK_OVERLAY(overlay), guard);
  print_.emplace(view, window, guard);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
  if (accelerator_keys) {
    listen_in_shell_world(content_, kArrowChannel, on_arrow, this);
    add_shell_world_script(content_, kArrowScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  }
}

KeyBindings::~KeyBindings() {
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
  }
}

void KeyBindings::on_arrow(WebKitUserContentManager*, WebKitJavascriptResult* message,
                           gpointer self) {
  auto* bindings = static_cast<KeyBindings*>(self);
  if (bindings->view_ == nullptr) {
    return;
  }
  bindings->guard_.guard([&] {
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_string(value)) {
      return;
    }
    gchar* text = jsc_value_to_string(value);
    std::optional<platform::KeyChord> chord = arrow_chord(text);
    g_free(text);
    if (chord) {
      bindings->apply(platform::runtime_key_action(*chord, bindings->accelerator_keys_));
    }
  });
}

void KeyBindings::on_view_destroyed(GtkWidget*, gpointer self) {
  auto* bindings = static_cast<KeyBindings*>(self);
  g_signal_handlers_disconnect_by_data(bindings->view_, self);
  bindings->find_bar_.reset();
  bindings->print_.reset();
  bindings->view_ = nullptr;
}

gboolean KeyBindings::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* bindings = static_cast<KeyBindings*>(self);
  return bindings->guard_.guard(FALSE, [&] {
    return bindings->apply(
        platform::runtime_key_action(key_chord(*event), bindings->accelerator_keys_));
  });
}

gboolean KeyBindings::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* bindings = static_cast<KeyBindings*>(self);
  if (event->type != GDK_BUTTON_PRESS ||
      (event->button != kBackButton && event->button != kForwardButton)) {
    return FALSE;
  }
  platform::KeyChord chord{.named = event->button == kBackButton
                                        ? platform::NamedKey::browser_back
                                        : platform::NamedKey::browser_forward};
  bindings->guard_.guard(
      [&] { bindings->apply(platform::runtime_key_action(chord, bindings->accelerator_keys_)); });
  return FALSE;  // the page sees the button as well
}

bool KeyBindings::apply(platform::RuntimeAction action) {
  using platform::RuntimeAction;
  switch (action) {
    case RuntimeAction::find:
      find_bar_->open();
      return true;
    case RuntimeAction::find_next:
      find_bar_->next();
      return true;
    case RuntimeAction::find_previous:
      find_bar_->previous();
      return true;
    case RuntimeAction::print:
      print_->open();
      return true;
    case RuntimeAction::reload:
      webkit_web_view_reload(view_);
      return true;
    case RuntimeAction::reload_bypassing_cache:
      webkit_web_view_reload_bypass_cache(view_);
      return true;
    case RuntimeAction::back:
      webkit_web_view_go_back(view_);
      return true;
    case RuntimeAction::forward:
      webkit_web_view_go_forward(view_);
      return true;
    case RuntimeAction::none:
      return false;
  }
  return false;
}

}  // namespace kestrav::gtk
