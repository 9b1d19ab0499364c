#pragma once
// The options object handed to CreateCoreWebView2EnvironmentWithOptions, made from the shell's
// environment options record.

#include "shell/host_defaults.h"
#include "shell/win32/com_ptr.h"
#include "shell/win32/webview2.h"

namespace kestrav::win32 {

// `language` is the record's language, or the user's interface language when the record leaves
// it empty; the caller looks that up.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    const platform::EnvironmentOptions& options, const std::wstring& language);

}  // namespace kestrav::win32
