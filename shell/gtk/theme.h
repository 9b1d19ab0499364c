#pragma once
// The theme GTK shows, from its settings: the dark preference, or a theme whose name marks it
// as a dark variant ("Adwaita-dark", "Adwaita:dark").

#include <string_view>

#include "context/window_config.h"

namespace kestrav::gtk {

inline Theme theme_from_settings(std::string_view theme_name, bool prefer_dark) {
  if (prefer_dark || theme_name.ends_with("-dark") || theme_name.ends_with(":dark")) {
    return Theme::dark;
  }
  return Theme::light;
}

}  // namespace kestrav::gtk
