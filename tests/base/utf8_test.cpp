// Strict and lossy UTF-8 decoding read sequences by the same rule.

#include "base/utf8.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(TakeCodePoint, TakesWellFormedSequencesOnly) {
  struct Case {
    std::string_view in;
    std::optional<char32_t> code_point;
    std::string_view rest;  // what is left after a taken code point; the input after a refusal
  };
  const Case cases[] = {
      {"ab", U'a', "b"},
      {"\xC3\xA9!", U'\u00E9', "!"},
      {"\xF0\x9F\x98\x80", U'\U0001F600', ""},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', ""},
      {"\xC0\xAF", std::nullopt, "\xC0\xAF"},                  // overlong
      {"\xE0\x80\xAF", std::nullopt, "\xE0\x80\xAF"},          // overlong
      {"\xED\xA0\x80", std::nullopt, "\xED\xA0\x80"},          // surrogate
      {"\xF4\x90\x80\x80", std::nullopt, "\xF4\x90\x80\x80"},  // above U+10FFFF
      {"\xE2\x82", std::nullopt, "\xE2\x82"},                  // truncated
      {"\x80", std::nullopt, "\x80"},                          // continuation byte alone
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string_view text = c.in;
    EXPECT_EQ(take_code_point(text), c.code_point) << c.in;
    EXPECT_EQ(text, c.rest) << c.in;
  }
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("caf\xC3"));
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead is invalid alone
      {"\xE2\x82", "\xEF\xBF\xBD"},              // truncated sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
  }
}

}  // namespace
}  // namespace kestrav
