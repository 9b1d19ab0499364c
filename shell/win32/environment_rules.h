#pragma once
// The environment options record in the engine's own terms: the enumeration values and flag bits
// of the WebView2 SDK (the Windows build checks that they match the SDK's header).

#include <cstdint>

#include "shell/host_defaults.h"

namespace kestrav::win32 {

// COREWEBVIEW2_RELEASE_CHANNELS: stable 0x1, beta 0x2, dev 0x4, canary 0x8.
std::uint32_t release_channel_flags(const platform::ReleaseChannels& channels);

// COREWEBVIEW2_CHANNEL_SEARCH_KIND: most stable first 0, least stable first 1.
std::int32_t channel_search_kind_value(platform::ChannelSearchKind kind);

// COREWEBVIEW2_SCROLLBAR_STYLE: default 0, fluent overlay 1.
std::int32_t scroll_bar_style_value(ScrollBarStyle style);

}  // namespace kestrav::win32
