#include "base/http.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrav::http {
namespace {

TEST(Headers, LookupIgnoresCaseAndKeepsFirst) {
  Headers headers{{"Content-Type", "a"}, {"content-type", "b"}};
  ASSERT_NE(headers.find("CONTENT-TYPE"), nullptr);
  EXPECT_EQ(*headers.find("CONTENT-TYPE"), "a");
  EXPECT_EQ(headers.find("Content-Typ"), nullptr);
}

TEST(Headers, SetReplacesInPlaceOrAppends) {
  Headers headers{{"A", "1"}, {"B", "2"}};
  headers.set("a", "3");
  headers.set("C", "4");
  EXPECT_EQ(headers, (Headers{{"A", "3"}, {"B", "2"}, {"C", "4"}}));
}

TEST(VisibleAscii, AcceptsPrintableAndTabOnly) {
  struct Case {
    std::string_view value;
    bool visible;
  };
  const Case cases[] = {{"", true},
                        {"abc ~", true},
                        {"a\tb", true},
                        {"a\nb", false},
                        {"\x7f", false},
                        {"caf\xc3\xa9", false},
                        {std::string_view("a\0b", 3), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_visible_ascii(c.value), c.visible) << c.value;
  }
}

TEST(BodyPiece, IsWhatTheStreamFilledOrItsFailure) {
  struct Case {
    Result<std::size_t> got;
    std::string piece;  // or the failure text
    bool ok;
  };
  const Case cases[] = {{3, "abc", true},
                        {0, "", true},
                        {Failure{"disk gone"}, "cannot read the request body: disk gone", false}};
  for (const auto& c : cases) {
    std::size_t asked = 0;
    const Result<std::string> piece = read_body_piece([&](char* data, std::size_t size) {
      asked = size;
      std::fill_n(data, size, 'x');
      std::copy_n("abc", 3, data);
      return c.got;
    });
    EXPECT_GT(asked, 0u);
    ASSERT_EQ(piece.ok(), c.ok) << c.piece;
    EXPECT_EQ(c.ok ? *piece : piece.error(), c.piece);
  }
}

}  // namespace
}  // namespace kestrav::http
