// The failure texts of JSON from pages: the same on every road a text is read by.

#include "bridge/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/json_chunks.h"
#include "bridge/unused_json_body.h"

namespace kestrav::bridge {
namespace {

using namespace std::string_literals;

std::optional<std::string> in_pieces(const std::string& text, std::size_t size) {
  std::size_t at = 0;
  std::string piece;
  return check_json_pieces([&]() -> Result<std::string_view> {
    piece = text.substr(at, size);
    at += piece.size();
    return std::string_view(piece);
  });
}

std::optional<std::string> as_unused_body(const std::string& text) {
  std::size_t at = 0;
  std::optional<std::string> failure = "<not checked>";
  check_unused_json_body(
      [&]() -> Result<std::string> {
        std::string piece = text.substr(at, 5);
        at += piece.size();
        return piece;
      },
      8, {}, {}, "main", [&](std::optional<std::string> found) { failure = std::move(found); });
  return failure;
}

TEST(JsonText, FailuresAreTheSameOnEveryReading) {
  const std::string e_acute = "\xc3\xa9";
  std::string accents;
  for (int i = 0; i < 50; ++i) {
    accents += e_acute;
  }
  const std::string unterminated =
      "parse error at line 1, column 102: syntax error while parsing value - invalid string: "
      "missing closing quote; last read: '\"";
  struct Case {
    std::string text;
    std::string failure;
  };
  const std::vector<Case> cases{
      // The parser would take a NUL byte for the end and accept the text before it.
      {"[1]\0xyz"s, "NUL byte outside a string at line 1, column 4"},
      {"{\"cmd\":\"x\"}\0,\"more\":["s, "NUL byte outside a string at line 1, column 12"},
      {"[1,\n 2\0]"s, "NUL byte outside a string at line 2, column 3"},
      {"\0"s, "NUL byte outside a string at line 1, column 1"},
      {"[\"\\\0\"]"s,
       "parse error at line 1, column 4: syntax error while parsing value - invalid string: "
       "forbidden character after backslash; last read: '\"\\<U+0000>'"},
      {"\"a\0\""s,
       "parse error at line 1, column 3: syntax error while parsing value - invalid string: "
       "control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"a<U+0000>'"},
      // A number too large names its place, its last character's.
      {"[1e400]", "number overflow parsing '1e400' at line 1, column 6"},
      {"1e400", "number overflow parsing '1e400' at line 1, column 5"},
      {"[1e400\n]", "number overflow parsing '1e400' at line 1, column 6"},
      {"[0,\n  -1.5e+9999\n]", "number overflow parsing '-1.5e+9999' at line 2, column 12"},
      // The offending token is quoted by its head only, not cut inside a character.
      {"\"" + std::string(100, 'x'), unterminated + std::string(39, 'x') + "...'"},
      {"\"" + accents, unterminated + accents.substr(0, 19 * e_acute.size()) + "...'"},
      {std::string(100, '1') + "e400",
       "number overflow parsing '" + std::string(40, '1') + "...' at line 1, column 104"},
  };
  for (const Case& c : cases) {
    auto whole = parse_json_text(c.text);
    EXPECT_EQ(whole.ok() ? "<parsed>" : whole.error(), c.failure) << c.text;
    JsonEvents passed_over;
    EXPECT_EQ(read_json_events(c.text, passed_over), c.failure) << c.text;
    for (std::size_t size : {1, 3, 4096}) {
      EXPECT_EQ(in_pieces(c.text, size), c.failure) << c.text << " in pieces of " << size;
    }
    EXPECT_EQ(as_unused_body(c.text), c.failure) << c.text;
  }
}

TEST(JsonText, PlacesAreCountedAsTheParserCounts) {
  struct Case {
    std::string text;
    std::size_t position;
    TextPlace place;
  };
  const std::vector<Case> cases{
      {"", 0, {1, 0}},      {"abc", 2, {1, 2}},     {"a\nbc", 1, {1, 1}},  {"a\nbc", 2, {2, 0}},
      {"a\nbc", 4, {2, 2}}, {"\n\n\nx", 4, {4, 1}}, {"a\n\nb", 2, {2, 0}}, {"ab\ncd\n", 5, {2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_in(c.text, c.position), c.place) << c.text << " at " << c.position;
    // A counter that has taken the character at `position` too, as a parser's lookahead does.
    PlaceCounter counter;
    for (char ch : c.text.substr(0, c.position + 1)) {
      counter.take(ch);
    }
    EXPECT_EQ(counter.place(c.position), c.place) << c.text << " at " << c.position;
  }
}

}  // namespace
}  // namespace kestrav::bridge
