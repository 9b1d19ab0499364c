#include "base/json_literal.h"

#include <gtest/gtest.h>

namespace kestrav {
namespace {

TEST(JsonLiteral, EscapesBackslashesAndSingleQuotes) {
  struct Case {
    std::string_view json;
    std::string_view literal;
  };
  const Case cases[] = {
      {R"("abc")", R"(JSON.parse('"abc"'))"},
      {R"({"a":"it's"})", R"(JSON.parse('{"a":"it\'s"}'))"},
      {R"(["\n\\"])", R"(JSON.parse('["\\n\\\\"]'))"},
      {"", "JSON.parse('')"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_literal(c.json), c.literal);
    EXPECT_EQ(json_literal_size(c.json), c.literal.size());
  }
}

}  // namespace
}  // namespace kestrav
