#include "shell/gtk/key_chord.h"

namespace kestrav::gtk {
namespace {

platform::NamedKey named_key(guint keyval) {
  using platform::NamedKey;
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return NamedKey::enter;
    case GDK_KEY_Escape:
      return NamedKey::escape;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return NamedKey::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return NamedKey::right;
    case GDK_KEY_F3:
      return NamedKey::f3;
    case GDK_KEY_F5:
      return NamedKey::f5;
    case GDK_KEY_Back:
      return NamedKey::browser_back;
    case GDK_KEY_Forward:
      return NamedKey::browser_forward;
    default:
      return NamedKey::none;
  }
}

char ascii_character(guint keyval) {
  keyval = gdk_keyval_to_lower(keyval);
  return keyval > 0x20 && keyval < 0x7f ? static_cast<char>(keyval) : 0;
}

}  // namespace

platform::KeyChord key_chord(const GdkEventKey& event) {
  platform::KeyChord chord;
  chord.control = (event.state & GDK_CONTROL_MASK) != 0;
  chord.shift = (event.state & GDK_SHIFT_MASK) != 0;
  chord.alt = (event.state & GDK_MOD1_MASK) != 0;
  chord.named = named_key(event.keyval);
  if (chord.named != platform::NamedKey::none) {
    return chord;
  }
  chord.character = ascii_character(event.keyval);
  if (chord.character == 0) {
    guint first_layout = 0;
    if (gdk_keymap_translate_keyboard_state(
            gdk_keymap_get_for_display(gdk_window_get_display(event.window)),
            event.hardware_keycode, static_cast<GdkModifierType>(event.state), 0, &first_layout,
            nullptr, nullptr, nullptr)) {
      chord.character = ascii_character(first_layout);
    }
  }
  return chord;
}

}  // namespace kestrav::gtk
