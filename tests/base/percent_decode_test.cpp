#include "base/percent_decode.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(PercentDecode, DecodesOnlyWellFormedEscapes) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {{"%69ndex.html", "index.html"},
                        {"a%2Fb", "a/b"},
                        {"%2f%2F", "//"},
                        {"100%", "100%"},
                        {"%4", "%4"},
                        {"%zz%41", "%zzA"},
                        {"%%41", "%A"},
                        {"%00", std::string_view("\0", 1)}};
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
  }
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
