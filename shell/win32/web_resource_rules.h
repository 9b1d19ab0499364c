#pragma once
// How the WebView2 host reaches the shell's schemes: the engine serves no custom scheme, so a
// scheme `s` is reached as "http://s.<host>/..." and intercepted by address filter. These are the
// pure decisions of that path; the host applies them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/http.h"

namespace kestrav::win32 {

// The engine's address filter for `scheme`: "http://" (or "https://"), the name, a dot, and a
// wildcard for the rest.
std::string web_resource_filter(std::string_view scheme, bool use_https_scheme);

// Which of `schemes` an intercepted address belongs to: the one whose http form begins it.
std::optional<std::string> intercepted_scheme(std::string_view uri,
                                              std::span<const std::string> schemes,
                                              bool use_https_scheme);

// "http://" + scheme + "." + rest becomes scheme + "://" + rest, the form the scheme's handler
// expects; other text is returned unchanged.
std::string rewrite_intercepted_uri(std::string_view uri, std::string_view scheme,
                                    bool use_https_scheme);

// Whether a request that reached the host without a content stream said it had a body: a
// Content-Length above zero, or a content type without a length. Some runtimes drop the body of a
// cross-origin POST after its preflight; that is a fault to answer, never an empty body. An empty
// byte payload comes with its type and without a length or a stream, so that type alone says
// nothing.
bool body_declared(const http::Headers& headers);

// The engine's response header block: "Name: value" lines joined by CRLF, of headers the web-view
// core made sendable (shell/web_view_core.h).
std::string response_header_block(const http::Headers& headers);

// The standard reason phrase of a status code, or an empty text for codes without one here.
std::string_view reason_phrase(std::uint16_t status);

}  // namespace kestrav::win32
