#pragma once
// The shell's own script world (shell/top_frame_channel.h) on a web view's content manager: the
// shell's scripts run there, out of the page scripts' reach, and post to handlers that only they
// can see.

#include <webkit2/webkit2.h>

namespace kestrav::gtk {

using ScriptMessageHandler = void (*)(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                      gpointer data);

// The shell's scripts post to `channel` through window.webkit.messageHandlers.<channel>; each
// message goes to `handler`, a signal handler of `content` connected with `data`.
void listen_in_shell_world(WebKitUserContentManager* content, const char* channel,
                           ScriptMessageHandler handler, gpointer data);

// Runs `script` in the shell's world as each document of `frames` starts.
void add_shell_world_script(WebKitUserContentManager* content, const char* script,
                            WebKitUserContentInjectedFrames frames);

}  // namespace kestrav::gtk
