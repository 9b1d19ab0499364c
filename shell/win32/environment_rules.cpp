#include "shell/win32/environment_rules.h"

namespace kestrav::win32 {

std::uint32_t release_channel_flags(const platform::ReleaseChannels& channels) {
  return (channels.stable ? 0x1u : 0u) | (channels.beta ? 0x2u : 0u) | (channels.dev ? 0x4u : 0u) |
         (channels.canary ? 0x8u : 0u);
}

std::int32_t channel_search_kind_value(platform::ChannelSearchKind kind) {
  return kind == platform::ChannelSearchKind::most_stable_first ? 0 : 1;
}

std::int32_t scroll_bar_style_value(ScrollBarStyle style) {
  return style == ScrollBarStyle::standard ? 0 : 1;
}

}  // namespace kestrav::win32
