#pragma once
// Intercepted web resource requests, between the engine and the shell's HTTP records.

#include <memory>
#include <string>

#include "base/http.h"
#include "shell/web_view_core.h"
#include "shell/win32/com_ptr.h"
#include "shell/win32/webview2.h"

namespace kestrav::win32 {

// Method, headers and `uri` (the address as the shell's handlers see it); the body is read when a
// handler asks for it, on this thread.
http::Request read_web_resource_request(ICoreWebView2WebResourceRequest* request, std::string uri);

// Holds the request open for its answer, which may come later and from another thread; the sink
// completes it exactly once. Null when the engine cannot hold it: it is then answered at once
// with a plain 500.
std::unique_ptr<platform::ResponseSink> hold_for_answer(
    ComPtr<ICoreWebView2Environment> environment, ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace kestrav::win32
