#include "shell/gtk/shell_world.h"

#include <string>

#include "shell/top_frame_channel.h"

namespace kestrav::gtk {

void listen_in_shell_world(WebKitUserContentManager* content, const char* channel,
                           ScriptMessageHandler handler, gpointer data) {
  webkit_user_content_manager_register_script_message_handler_in_world(content, channel,
                                                                       platform::kShellScriptWorld);
  g_signal_connect(content, (std::string("script-message-received::") + channel).c_str(),
                   G_CALLBACK(handler), data);
}

void add_shell_world_script(WebKitUserContentManager* content, const char* script,
                            WebKitUserContentInjectedFrames frames) {
  WebKitUserScript* user_script =
      webkit_user_script_new_for_world(script, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                       platform::kShellScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

}  // namespace kestrav::gtk
