#pragma once
// The addresses of the shell's own schemes, for the page scripts, the window's origin and the
// engine's request filters alike. Engines that intercept only http reach scheme s in its http
// form, "http://s.localhost" ("https://" in the https form); the others serve s as a real custom
// scheme, "s://localhost".

#include <string>
#include <string_view>

namespace kestrav {

// The host of every address of the shell's schemes.
inline constexpr std::string_view kSchemeHost = "localhost";

// "http://s." or "https://s.": how every http-form address of scheme s begins.
std::string http_form_prefix(std::string_view scheme, bool use_https_scheme);

// The base address of scheme s, without a trailing slash.
std::string scheme_base(std::string_view scheme, bool http_form, bool use_https_scheme);

}  // namespace kestrav
