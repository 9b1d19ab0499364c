#pragma once
// The keys the web runtime itself answers while the browser accelerator keys are on, the same on
// every platform: find, print, reload, history. A key the page handles itself (its keydown
// default prevented) never reaches this table. Zoom keys stay the page's while zoom control is
// off, and the developer tools' keys open nothing since the tools are off.

#include <cstdint>
#include <string>

namespace kestrav::platform {

enum class NamedKey : std::uint8_t {
  none,  // a character key
  enter,
  escape,
  left,
  right,
  f3,
  f5,
  // The keyboard's browser keys and the mouse's side buttons.
  browser_back,
  browser_forward,
};

struct KeyChord {
  // A character key: its unshifted ASCII character, letters in lower case; 0 for a named key.
  char character = 0;
  NamedKey named = NamedKey::none;
  bool control = false;
  bool shift = false;
  bool alt = false;
};

enum class RuntimeAction : std::uint8_t {
  none,  // not the runtime's: the key stays with the page
  find,
  find_next,
  find_previous,
  print,
  reload,
  reload_bypassing_cache,
  back,
  forward,
};

RuntimeAction runtime_key_action(const KeyChord& chord, bool accelerator_keys);

// The find bar's own keys, while its text field has the focus.
enum class FindBarAction : std::uint8_t { none, next, previous, close };

FindBarAction find_bar_key_action(const KeyChord& chord);

// What the find bar says of the matches on the page.
std::string find_match_count_text(unsigned count);

}  // namespace kestrav::platform
