#pragma once
// The records the two real backends give, for tests that run without them.

#include "bridge/scripts/platform_traits.h"

namespace kestrav::bridge::platforms {

inline constexpr PlatformTraits kWindows{
    .os_name = "windows", .http_scheme_form = true, .path_separator = "\\", .path_delimiter = ";"};
inline constexpr PlatformTraits kLinux{
    .os_name = "linux", .http_scheme_form = false, .path_separator = "/", .path_delimiter = ":"};

inline constexpr std::string_view kWebView2Post = "window.chrome.webview.postMessage";
inline constexpr std::string_view kWebKitPost = "window.webkit.messageHandlers.ipc.postMessage";

}  // namespace kestrav::bridge::platforms
