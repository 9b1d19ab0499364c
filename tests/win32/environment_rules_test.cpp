#include "shell/win32/environment_rules.h"

#include <gtest/gtest.h>

#include "shell/host_defaults.h"

namespace kestrav::win32 {
namespace {

TEST(ReleaseChannelFlags, OneBitPerChannel) {
  struct Case {
    platform::ReleaseChannels channels;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {{true, true, true, true}, 0xF},    {{true, false, false, false}, 0x1},
      {{false, true, false, false}, 0x2}, {{false, false, true, false}, 0x4},
      {{false, false, false, true}, 0x8}, {{false, false, false, false}, 0x0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(release_channel_flags(c.channels), c.flags);
  }
}

TEST(EnvironmentRules, MainWindowSearchesEveryChannelMostStableFirstWithDefaultScrollBars) {
  const WindowConfig window;
  const platform::EnvironmentOptions options =
      platform::environment_options(window, platform::browser_arguments(window, true));
  EXPECT_EQ(release_channel_flags(options.release_channels), 0xFu);
  EXPECT_EQ(channel_search_kind_value(options.channel_search_kind), 0);
  EXPECT_EQ(scroll_bar_style_value(options.scroll_bar_style), 0);
}

TEST(EnvironmentRules, EnumerationValues) {
  EXPECT_EQ(channel_search_kind_value(platform::ChannelSearchKind::least_stable_first), 1);
  EXPECT_EQ(scroll_bar_style_value(ScrollBarStyle::fluent_overlay), 1);
}

}  // namespace
}  // namespace kestrav::win32
