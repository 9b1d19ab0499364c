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

}  // namespace
}  // namespace kestrav
