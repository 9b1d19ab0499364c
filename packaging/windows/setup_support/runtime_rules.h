// The decisions that the setup program and the Windows Installer package's custom action share,
// apart from the Windows calls that gather their inputs: when the WebView2 runtime counts as
// installed, and when a downloaded bootstrapper's signer is the one expected.
#pragma once

#include <string_view>

namespace kestrav::setup {

// The runtime's "pv" registry value names an installed version: present, not empty, and not the
// 0.0.0.0 that an uninstalled runtime leaves behind.
bool runtime_version_counts(std::wstring_view pv);

// The leaf certificate of a valid signature belongs to the expected signer: its subject's common
// name and organisation both equal the expected name exactly. An empty expectation matches nothing.
bool signer_matches(std::wstring_view common_name, std::wstring_view organization,
                    std::wstring_view expected);

}  // namespace kestrav::setup
