// The WebView2 runtime step of the Windows packages: whether the runtime is installed, and
// bringing it with Microsoft's bootstrapper, downloaded and checked before it runs.
#pragma once

#include <string>

namespace kestrav::setup {

// The runtime's "pv" value counts per machine or per user.
bool webview2_runtime_installed();

struct StepOutcome {
  bool ok;
  std::wstring message;  // what happened, for the user or the installer's log
};

// Downloads the bootstrapper from `url` into a private folder (private_folder.h), checks its
// signature and runs it with "/silent /install", waiting for it. The file is held open from the
// check until the process has started. The folder is removed afterwards.
StepOutcome install_webview2_runtime(const std::wstring& url, const std::wstring& signer,
                                     const std::wstring& product_name);

}  // namespace kestrav::setup
