#include "context/window_config.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

// A key that is not given takes its default: on for these flags, off or absent for the rest.
TEST(WindowConfig, DefaultsOfKeysNotGiven) {
  const WindowConfig c;
  const auto* page = std::get_if<EmbeddedPath>(&c.url);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->path, "index.html");
  EXPECT_EQ(c.width, 800);
  EXPECT_EQ(c.height, 600);
  for (bool on :
       {c.create, c.drag_drop_enabled, c.resizable, c.maximizable, c.minimizable, c.closable,
        c.focus, c.focusable, c.visible, c.decorations, c.shadow, c.allow_link_preview}) {
    EXPECT_TRUE(on);
  }
  for (bool off :
       {c.center, c.fullscreen, c.transparent, c.maximized, c.always_on_bottom, c.always_on_top,
        c.visible_on_all_workspaces, c.content_protected, c.skip_taskbar, c.hidden_title,
        c.accept_first_mouse, c.incognito, c.zoom_hotkeys_enabled, c.browser_extensions_enabled,
        c.use_https_scheme, c.javascript_disabled, c.disable_input_accessory_view}) {
    EXPECT_FALSE(off);
  }
  EXPECT_EQ(c.title_bar_style, TitleBarStyle::visible);
  EXPECT_EQ(c.scroll_bar_style, ScrollBarStyle::standard);
  EXPECT_FALSE(c.devtools || c.theme || c.background_throttling || c.x || c.y || c.min_width ||
               c.max_width || c.prevent_overflow || c.user_agent || c.data_directory);
}

}  // namespace
}  // namespace kestrav
