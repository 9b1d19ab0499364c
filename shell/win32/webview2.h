#pragma once
// The WebView2 SDK's header, as this program includes it. The static loader library defines the
// interface ids itself, as COMDATs that GNU ld cannot merge with GCC's, so the build renames this
// program's copies (webview2_iid_names.h is generated from the SDK's header).

#include <windows.h>

#include <objidl.h>
#include <ole2.h>

#include "webview2_iid_names.h"
// clang-format off
#include <WebView2.h>
// clang-format on
