#pragma once
// What a window reports to the shell, in the words the event channel emits it in. The backends
// report these and the shell passes them on; one vocabulary serves both.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "context/window_config.h"

namespace kestrav::bridge {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

// Pointer position of a drag, physical pixels relative to the client area.
struct DragPosition {
  double x = 0;
  double y = 0;
  bool operator==(const DragPosition&) const = default;
};

namespace window_event {
struct Resized {  // inner size
  PhysicalSize size;
  bool operator==(const Resized&) const = default;
};
struct Moved {  // outer position
  PhysicalPosition position;
  bool operator==(const Moved&) const = default;
};
struct Focused {
  bool operator==(const Focused&) const = default;
};
struct Blurred {
  bool operator==(const Blurred&) const = default;
};
struct ScaleChanged {
  double scale_factor = 1;
  PhysicalSize inner_size;
  bool operator==(const ScaleChanged&) const = default;
};
struct ThemeChanged {
  kestrav::Theme theme = kestrav::Theme::light;
  bool operator==(const ThemeChanged&) const = default;
};
struct Destroyed {
  bool operator==(const Destroyed&) const = default;
};
// File paths are the platform's bytes (UTF-8 on Linux, converted from UTF-16 on Windows where
// that is possible); a path that is not UTF-8 stops the event.
struct DragEntered {
  std::vector<std::string> paths;
  DragPosition position;
  bool operator==(const DragEntered&) const = default;
};
struct DragOver {
  DragPosition position;
  bool operator==(const DragOver&) const = default;
};
struct DragDropped {
  std::vector<std::string> paths;
  DragPosition position;
  bool operator==(const DragDropped&) const = default;
};
struct DragLeft {
  bool operator==(const DragLeft&) const = default;
};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::Resized, window_event::Moved, window_event::Focused,
                 window_event::Blurred, window_event::ScaleChanged, window_event::ThemeChanged,
                 window_event::Destroyed, window_event::DragEntered, window_event::DragOver,
                 window_event::DragDropped, window_event::DragLeft>;

}  // namespace kestrav::bridge
