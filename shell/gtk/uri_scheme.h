#pragma once
// Requests of the web view's custom schemes, between WebKit and the shell's HTTP records.

#include <webkit2/webkit2.h>

#include "base/http.h"

namespace kestrav::gtk {

// Method, URI and every header of the request; the body is read when a handler asks for it.
http::Request read_scheme_request(WebKitURISchemeRequest* request);

// Answers `request` with `response`, whose headers are sendable. Content-Type goes into the header
// list as well, where the page can see it.
void finish_scheme_request(WebKitURISchemeRequest* request, http::Response response);

}  // namespace kestrav::gtk
