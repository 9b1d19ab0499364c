#pragma once
// Windowing systems repeat themselves: a configure or settings notification often reports the
// size, position or theme the window already had. Only changes become events.

#include <optional>

#include "shell/platform.h"

namespace kestrav {

class WindowChanges {
 public:
  // The theme the window showed when it was made: a first theme notification that repeats it
  // is no change.
  void start_with_theme(Theme theme);

  // False for a size, position or theme the window already had; true for anything else.
  bool is_change(const platform::WindowEvent& event);

 private:
  std::optional<platform::PhysicalSize> size_;
  std::optional<platform::PhysicalPosition> position_;
  std::optional<Theme> theme_;
};

}  // namespace kestrav
