/*
 * Translates each backend window notification into the event channel's own type, one lambda per
 * alternative. Drag notifications are wrapped twice, first as a DragHappening and then as a
 * WindowHappening.
 */
#include "shell/window_happenings.h"

namespace kestrav {
namespace {

namespace seen = platform::window_event;
namespace made = bridge::happening;

// Merges the lambdas into one callable whose overloads std::visit picks by the event's type.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

bridge::DragPosition position(const platform::DragPosition& p) {
  return {p.x, p.y};
}

}  // namespace

bridge::WindowHappening window_happening(const platform::WindowEvent& event) {
  using Happening = bridge::WindowHappening;
  using Drag = bridge::DragHappening;
  // There is no catch-all lambda, so a new kind of window event fails to compile until it is
  // translated here. Each lambda names its return type because std::visit needs the same one from
  // all of them.
  return std::visit(
      Overloaded{
          [](const seen::Resized& e) -> Happening {
            return made::Resized{e.size.width, e.size.height};
          },
          [](const seen::Moved& e) -> Happening {
            return made::Moved{e.position.x, e.position.y};
          },
          [](const seen::Focused&) -> Happening { return made::Focused{}; },
          [](const seen::Blurred&) -> Happening { return made::Blurred{}; },
          [](const seen::ScaleChanged& e) -> Happening {
            return made::ScaleChanged{e.scale_factor, e.inner_size.width, e.inner_size.height};
          },
          [](const seen::ThemeChanged& e) -> Happening {
            // The channel carries the theme as a flag that is true for dark.
            return made::ThemeChanged{e.theme == Theme::dark};
          },
          [](const seen::Destroyed&) -> Happening { return made::Destroyed{}; },
          [](const seen::DragEntered& e) -> Happening {
            return Drag{made::DragEntered{e.paths, position(e.position)}};
          },
          [](const seen::DragOver& e) -> Happening {
            return Drag{made::DragMoved{position(e.position)}};
          },
          [](const seen::DragDropped& e) -> Happening {
            return Drag{made::Dropped{e.paths, position(e.position)}};
          },
          [](const seen::DragLeft&) -> Happening { return Drag{made::DragLeft{}}; },
      },
      event);
}

}  // namespace kestrav
