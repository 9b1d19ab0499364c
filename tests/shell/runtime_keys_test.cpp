// The runtime's own keys and the find bar's.

#include "shell/runtime_keys.h"

#include <gtest/gtest.h>

namespace kestrav::platform {
namespace {

constexpr bool C = true;   // control
constexpr bool S = true;   // shift
constexpr bool A = true;   // alt
constexpr bool _ = false;  // not held

KeyChord key(char character, bool control, bool shift, bool alt) {
  return {.character = character, .control = control, .shift = shift, .alt = alt};
}

KeyChord key(NamedKey named, bool control, bool shift, bool alt) {
  return {.named = named, .control = control, .shift = shift, .alt = alt};
}

TEST(RuntimeKeys, EachKeyOfTheRuntimeAndNothingNextToIt) {
  using enum RuntimeAction;
  struct Case {
    KeyChord chord;
    RuntimeAction action;
  };
  const Case cases[] = {
      {key('f', C, _, _), find},
      {key('f', _, _, _), none},
      {key('f', C, S, _), none},
      {key('f', C, _, A), none},  // AltGr arrives as Control and Alt
      {key(NamedKey::f3, _, _, _), find_next},
      {key(NamedKey::f3, _, S, _), find_previous},
      {key(NamedKey::f3, C, _, _), none},
      {key('p', C, _, _), print},
      {key('p', C, S, _), none},
      {key(NamedKey::f5, _, _, _), reload},
      {key('r', C, _, _), reload},
      {key('r', _, _, _), none},
      {key('r', C, S, _), reload_bypassing_cache},
      {key(NamedKey::f5, C, _, _), reload_bypassing_cache},
      {key(NamedKey::f5, _, S, _), none},
      {key(NamedKey::left, _, _, A), back},
      {key(NamedKey::right, _, _, A), forward},
      {key(NamedKey::left, _, _, _), none},  // the page's caret and scrolling
      {key(NamedKey::left, C, _, A), none},
      {key(NamedKey::left, _, S, A), none},
      {key(NamedKey::browser_back, _, _, _), back},
      {key(NamedKey::browser_forward, _, _, _), forward},
      // Zoom control and developer tools are off.
      {key('=', C, _, _), none},
      {key('=', C, S, _), none},
      {key('-', C, _, _), none},
      {key('0', C, _, _), none},
      {key('i', C, S, _), none},
      {key('j', C, S, _), none},
      {key('c', C, S, _), none},
      {key(NamedKey::enter, _, _, _), none},
      {key(NamedKey::escape, _, _, _), none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtime_key_action(c.chord, true), c.action)
        << "character '" << c.chord.character << "' named " << static_cast<int>(c.chord.named)
        << " control " << c.chord.control << " shift " << c.chord.shift << " alt " << c.chord.alt;
    EXPECT_EQ(runtime_key_action(c.chord, false), none) << "with the accelerator keys off";
  }
}

TEST(RuntimeKeys, TheFindBarsKeys) {
  using enum FindBarAction;
  struct Case {
    KeyChord chord;
    FindBarAction action;
  };
  const Case cases[] = {
      {key(NamedKey::enter, _, _, _), next},     {key(NamedKey::f3, _, _, _), next},
      {key(NamedKey::enter, _, S, _), previous}, {key(NamedKey::f3, _, S, _), previous},
      {key(NamedKey::escape, _, _, _), close},   {key(NamedKey::enter, C, _, _), none},
      {key(NamedKey::f3, _, _, A), none},        {key('a', _, _, _), none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_bar_key_action(c.chord), c.action)
        << "character '" << c.chord.character << "' named " << static_cast<int>(c.chord.named);
  }
}

TEST(RuntimeKeys, TheFindBarsCount) {
  EXPECT_EQ(find_match_count_text(0), "No matches");
  EXPECT_EQ(find_match_count_text(1), "1 match");
  EXPECT_EQ(find_match_count_text(12), "12 matches");
}

}  // namespace
}  // namespace kestrav::platform
