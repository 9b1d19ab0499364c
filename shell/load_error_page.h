#pragma once
// The page a web view shows when its main frame cannot load: the engine's own message and a
// Reload button, in the engine's plain look, with nothing fetched from anywhere and no call to
// the host. The view loads the address again by itself, sooner at first and then less often while
// it keeps failing, and at once when the system says the network is back.

#include <chrono>
#include <string>
#include <string_view>

namespace kestrav::platform {

// `message` is the engine's text, shown as text. The button is the element of id
// kLoadErrorReloadButton; pressing it asks the backend to load the address again.
std::string load_error_page(std::string_view message);

inline constexpr std::string_view kLoadErrorReloadButton = "reload";

// The wait before the next try after `failures` failed loads in a row (1 or more).
std::chrono::milliseconds load_retry_delay(unsigned failures);

}  // namespace kestrav::platform
