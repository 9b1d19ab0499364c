#pragma once
// Cookies with a lifetime kept across runs, in the web view's data folder, as a browser profile
// keeps them; session cookies stay in memory and end with the program.

#include <webkit2/webkit2.h>

#include <string>

namespace kestrav::gtk {

// The file below the data folder that holds the cookies.
inline constexpr char kCookieFile[] = "cookies.sqlite";

// Makes `folder` (and its missing parents) if needed, closes it to everyone but its owner, who
// alone should read the session it keeps, and keeps the context's cookies in it.
void keep_cookies(WebKitWebContext* context, const std::string& folder);

}  // namespace kestrav::gtk
