/*
 * Remembers the last reported size, position and theme, so that a notification which repeats one
 * of them can be told from a change.
 */
#include "shell/window_changes.h"

#include "base/overloaded.h"

namespace kestrav {
namespace {

template <typename T>
bool replace_if_new(std::optional<T>& last, const T& now) {
  // An empty optional never equals a value, so a first report is a change unless start_with_theme
  // has filled theme_.
  if (last == now) {
    return false;
  }
  last = now;
  return true;
}

}  // namespace

void WindowChanges::start_with_theme(Theme theme) {
  theme_ = theme;
}

bool WindowChanges::is_change(const platform::WindowEvent& event) {
  namespace seen = platform::window_event;
  return std::visit(
      Overloaded{
          [&](const seen::Resized& e) { return replace_if_new(size_, e.size); },
          [&](const seen::Moved& e) { return replace_if_new(position_, e.position); },
          [&](const seen::ThemeChanged& e) { return replace_if_new(theme_, e.theme); },
          [](const auto&) { return true; },
      },
      event);
}

}  // namespace kestrav
