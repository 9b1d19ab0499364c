#include "shell/runtime_keys.h"

namespace kestrav::platform {

RuntimeAction runtime_key_action(const KeyChord& chord, bool accelerator_keys) {
  if (!accelerator_keys) {
    return RuntimeAction::none;
  }
  const bool control = chord.control && !chord.alt;
  const bool plain = !chord.control && !chord.alt;
  switch (chord.named) {
    case NamedKey::f3:
      if (plain) {
        return chord.shift ? RuntimeAction::find_previous : RuntimeAction::find_next;
      }
      return RuntimeAction::none;
    case NamedKey::f5:
      if (plain && !chord.shift) {
        return RuntimeAction::reload;
      }
      return control && !chord.shift ? RuntimeAction::reload_bypassing_cache : RuntimeAction::none;
    case NamedKey::left:
    case NamedKey::right:
      if (chord.alt && !chord.control && !chord.shift) {
        return chord.named == NamedKey::left ? RuntimeAction::back : RuntimeAction::forward;
      }
      return RuntimeAction::none;
    case NamedKey::browser_back:
      return RuntimeAction::back;
    case NamedKey::browser_forward:
      return RuntimeAction::forward;
    case NamedKey::enter:
    case NamedKey::escape:
      return RuntimeAction::none;
    case NamedKey::none:
      break;
  }
  if (!control) {
    return RuntimeAction::none;
  }
  switch (chord.character) {
    case 'f':
      return chord.shift ? RuntimeAction::none : RuntimeAction::find;
    case 'p':
      return chord.shift ? RuntimeAction::none : RuntimeAction::print;
    case 'r':
      return chord.shift ? RuntimeAction::reload_bypassing_cache : RuntimeAction::reload;
    default:
      return RuntimeAction::none;
  }
}

FindBarAction find_bar_key_action(const KeyChord& chord) {
  if (chord.control || chord.alt) {
    return FindBarAction::none;
  }
  switch (chord.named) {
    case NamedKey::enter:
    case NamedKey::f3:
      return chord.shift ? FindBarAction::previous : FindBarAction::next;
    case NamedKey::escape:
      return chord.shift ? FindBarAction::none : FindBarAction::close;
    default:
      return FindBarAction::none;
  }
}

std::string find_match_count_text(unsigned count) {
  if (count == 0) {
    return "No matches";
  }
  return count == 1 ? "1 match" : std::to_string(count) + " matches";
}

}  // namespace kestrav::platform
