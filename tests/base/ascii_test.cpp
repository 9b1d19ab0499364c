// ASCII case folding touches A-Z only, whatever the bytes around them.

#include "base/ascii.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii::lowercase("Content-TYPE: @[`{ \xC3\x89"), "content-type: @[`{ \xC3\x89");
  EXPECT_TRUE(ascii::equals_ignoring_case("Kestrav-Invoke-Key", "kestrav-invoke-KEY"));
  EXPECT_FALSE(ascii::equals_ignoring_case("a", "ab"));
  // '@' and '`' sit next to the letters; a sloppy fold would match them with '`' and '@'.
  EXPECT_FALSE(ascii::equals_ignoring_case("@", "`"));
  EXPECT_FALSE(ascii::equals_ignoring_case("\xC3\x89", "\xC3\xA9"));
}

TEST(Ascii, HexDigitsOfEitherCase) {
  const std::string_view digits = "0123456789abcdefABCDEF";
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(ascii::hex_digit_value(digits[i]), values[i]) << digits[i];
  }
  for (char c : std::string_view("gG/:@`\x80 ")) {
    EXPECT_EQ(ascii::hex_digit_value(c), -1) << c;
  }
}

}  // namespace
}  // namespace kestrav
