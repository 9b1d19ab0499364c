#include "bridge/json_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bridge/json_text.h"

namespace kestrav::bridge {
namespace {

using namespace std::string_literals;

// Hands out `text` in pieces of the given sizes (the last size repeats), each copied into one
// buffer that the next call overwrites, so a piece kept past its turn reads garbage.
class SplitText {
 public:
  SplitText(std::string text, std::vector<std::size_t> sizes)
      : text_(std::move(text)), sizes_(std::move(sizes)) {}

  std::optional<std::string> check(std::stop_token stop = {}) {
    return check_json_pieces(
        [this]() -> Result<std::string_view> {
          ++calls_;
          const std::size_t size = sizes_[std::min(turn_++, sizes_.size() - 1)];
          std::fill(buffer_.begin(), buffer_.end(), '#');
          buffer_ = text_.substr(std::min(at_, text_.size()), size);
          at_ += buffer_.size();
          if (buffer_.empty() && failure_) {
            return Failure{*failure_};
          }
          return std::string_view(buffer_);
        },
        stop);
  }
  void fail_at_end(std::string failure) { failure_ = std::move(failure); }
  std::size_t calls() const { return calls_; }

 private:
  std::string text_;
  std::vector<std::size_t> sizes_;
  std::optional<std::string> failure_;
  std::string buffer_;
  std::size_t at_ = 0;
  std::size_t turn_ = 0;
  std::size_t calls_ = 0;
};

std::optional<std::string> whole(const std::string& text) {
  JsonEvents passed_over;
  return read_json_events(text, passed_over);
}

std::string deep(int levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// Texts whose every split is checked: the request bodies of the form's own tables, and tokens that
// a piece can end inside of.
const std::vector<std::string>& short_texts() {
  static const std::vector<std::string> texts = {
      "", "{}", "{\"a\":1}", "[1]", "2", "{\"a\":", "[1e400]", "2 3", "{\"a\":}",
      // strings, escapes, UTF-8, control characters
      "[\"a\\\"b\\\\\",\"\\u00e9\\ud83d\\ude00\",\"\\/\\b\\f\\n\\r\\t\"]",
      "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "\"\xc3\"", "\"\xf0\x9f\x98\"", "\"\xff\"", "\"\\ud83d\"",
      "\"\\u12g4\"", "\"a\x01\"", "\"\\x\"", "\"unterminated",
      // numbers at the limits and malformed
      "[-0, 18446744073709551615, -9223372036854775808, 1.5e308, 4.9e-324]", "[1e400\n]",
      "\n[\n-1e400]", "[18446744073709551616, -9223372036854775809]", "[-]", "[01]", "[1.]",
      "[1e+]", "1.5e3 ",
      // a NUL byte, which the parser would take for the end
      "[1]\0xyz"s, "{\"a\":\"\0\"}"s, "1\0"s,
      // literals and whitespace
      "true", "tru", "nulll", " \t\r\n[false , null]\n", "[1,]", "{\"a\" 1}", "{1:2}",
      // brackets inside strings, an escaped line break: no nesting, and the columns as before
      "[\"[[[[{{{{\\\"]]]\"]", "[\"\\\n\"]", "\n\n [\"\\\\\" ,\n {}]",
      // a piece ending on the backslash must not end the string at the quote it escapes
      "[\"\\\"]\"," + std::string(128, '[')};
  return texts;
}

std::vector<std::vector<std::size_t>> splits_of(std::size_t size) {
  std::vector<std::vector<std::size_t>> splits = {{1}, {2}, {3}, {7}, {size + 1}};
  for (std::size_t first = 1; first < size; ++first) {
    splits.push_back({first, size});
  }
  return splits;
}

TEST(JsonPieces, FailAsTheWholeTextAtEverySplit) {
  for (const std::string& text : short_texts()) {
    const auto expected = whole(text);
    for (const auto& sizes : splits_of(text.size())) {
      SplitText split(text, sizes);
      EXPECT_EQ(split.check(), expected) << text << " in pieces of " << sizes.front();
    }
  }
}

TEST(JsonPieces, LargeTextsFailAsTheWholeText) {
  std::string list = "[";
  for (int i = 0; i < 1 << 20; ++i) {
    list += "[],";
  }
  list += "[]]";
  std::string long_string = "[\"" + std::string(1 << 20, 'x') + "\\\"\"]";
  const std::string texts[] = {
      list,
      list + "]",
      list.substr(0, list.size() - 1) + "\xff]",
      long_string,
      long_string.substr(0, long_string.size() - 1),
      // Nesting: the depth's text wins over a parser fault before it, on the line it is on.
      deep(128),
      deep(129),
      std::string(200, '['),
      "[1,,]" + std::string(200, '['),
      "[\n\"]\\\"[\",\n" + std::string(130, '{'),
      list.substr(0, list.size() - 1) + ",\n" + std::string(129, '['),
  };
  for (const std::string& text : texts) {
    const auto expected = whole(text);
    for (std::size_t size : {std::size_t{1} << 16, std::size_t{4093}}) {
      SplitText split(text, {size});
      EXPECT_EQ(split.check(), expected) << text.substr(0, 20) << " in pieces of " << size;
    }
  }
}

// A stream fault or the size bound is found at the end of the reading, and is the answer
// whatever the text read before it holds.
TEST(JsonPieces, ReadToTheEndAndTheReadingsFailureFirst) {
  const std::string bound = "request body is larger than 16777216 bytes";
  for (const std::string& text : {"{\"a\":1}"s, "{\"a\":}"s, std::string(200, '['), "x"s}) {
    SplitText split(text, {1});
    split.fail_at_end(bound);
    EXPECT_EQ(split.check(), bound) << text;
    EXPECT_EQ(split.calls(), text.size() + 1) << text;
  }
}

TEST(JsonPieces, StopRequestEndsTheReading) {
  std::stop_source stop;
  stop.request_stop();
  SplitText split("[" + std::string(1 << 20, ' ') + "]", {4096});
  EXPECT_EQ(split.check(stop.get_token()), "parsing stopped");
  EXPECT_LE(split.calls(), 1u);
}

}  // namespace
}  // namespace kestrav::bridge
