#include <gtest/gtest.h>

#include <vector>

#include "shell/window_changes.h"

namespace kestrav {
namespace {

namespace seen = platform::window_event;

TEST(WindowChangesTest, OnlyASizePositionOrThemeTheWindowDidNotHaveIsAChange) {
  WindowChanges changes;
  changes.start_with_theme(Theme::light);
  const std::vector<std::pair<platform::WindowEvent, bool>> steps = {
      {seen::ThemeChanged{Theme::light}, false},  // what the window was made with
      {seen::Resized{{800, 600}}, true},          // the first size is news
      {seen::Resized{{800, 600}}, false},
      {seen::Moved{{0, 0}}, true},
      {seen::Moved{{0, 0}}, false},
      {seen::Resized{{801, 600}}, true},
      {seen::Moved{{-1, 0}}, true},
      {seen::ThemeChanged{Theme::dark}, true},
      {seen::ThemeChanged{Theme::dark}, false},
      {seen::ThemeChanged{Theme::light}, true},
      // Other notifications pass every time.
      {seen::Focused{}, true},
      {seen::Focused{}, true},
      {seen::ScaleChanged{2, {801, 600}}, true},
      {seen::ScaleChanged{2, {801, 600}}, true},
      {seen::DragOver{{1, 1}}, true},
      {seen::DragOver{{1, 1}}, true},
      // A scale change leaves the size to the next resize notification.
      {seen::Resized{{801, 600}}, false},
  };
  int step = 0;
  for (const auto& [event, change] : steps) {
    EXPECT_EQ(changes.is_change(event), change) << "step " << step;
    ++step;
  }
}

}  // namespace
}  // namespace kestrav
