#pragma once
// A GDK key press in the words of the runtime's key table.

#include <gtk/gtk.h>

#include "shell/runtime_keys.h"

namespace kestrav::gtk {

// Letters are read from the keyboard's first layout when the active one is not Latin, so that
// Control+F finds on a Cyrillic or Greek layout too.
platform::KeyChord key_chord(const GdkEventKey& event);

}  // namespace kestrav::gtk
