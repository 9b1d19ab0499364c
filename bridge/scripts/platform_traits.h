#pragma once
// What the page bridge needs to know about the web engine it runs in. Both records are plain
// data; the shell's backend picks the one for its engine.

#include <string>
#include <string_view>

namespace kestrav::bridge {

// How page addresses reach the shell's custom schemes ("ipc", "kestrav", ...).
enum class SchemeForm {
  // The engine serves no custom schemes: they are hosts of the http (or https) scheme,
  // "http://ipc.localhost/...", intercepted by address prefix.
  host_of_http,
  // Real custom schemes with the loopback host: "ipc://localhost/...".
  custom_scheme,
};

// The engine's channel for host messages, used by the host bridge script.
enum class HostChannel {
  webview2,                // window.chrome.webview.postMessage
  webkit_message_handler,  // window.webkit.messageHandlers[kWebKitMessageHandler].postMessage
};

struct PlatformTraits {
  SchemeForm scheme_form;
  HostChannel host_channel;
  std::string_view path_separator;
  std::string_view path_delimiter;
};

inline constexpr PlatformTraits kWindowsTraits{SchemeForm::host_of_http, HostChannel::webview2,
                                               "\\", ";"};
inline constexpr PlatformTraits kLinuxTraits{SchemeForm::custom_scheme,
                                             HostChannel::webkit_message_handler, "/", ":"};

// The fixed host name of every custom scheme address.
inline constexpr std::string_view kLoopbackHost = "localhost";

// Name of the script message handler that a WebKit web view registers for host messages.
inline constexpr std::string_view kWebKitMessageHandler = "ipc";

// Origin of a custom scheme as pages see it, without a final "/": "http://ipc.localhost"
// ("https://..." when the web view uses the https form) or "ipc://localhost".
std::string custom_scheme_origin(const PlatformTraits& platform, std::string_view scheme,
                                 bool use_https_scheme);

}  // namespace kestrav::bridge
