#include "base/markup_escape.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

using namespace std::string_view_literals;

TEST(MarkupEscape, TheFiveMarkupCharactersBecomeEntities) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"&", "&amp;"},
      {"&amp;", "&amp;amp;"},  // an entity in the text is text too
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {R"(a="1" b='2')", "a=&quot;1&quot; b=&apos;2&apos;"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      // Bytes past ASCII, controls and a NUL pass as they are.
      {"\xe2\x80\x9cq\xe2\x80\x9d\t\n\0;"sv, "\xe2\x80\x9cq\xe2\x80\x9d\t\n\0;"sv},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markup_escaped(c.text), c.escaped) << c.text;
  }
  std::string out = "kept ";
  append_markup_escaped(out, "<&>");
  EXPECT_EQ(out, "kept &lt;&amp;&gt;");
}

}  // namespace
}  // namespace kestrav
