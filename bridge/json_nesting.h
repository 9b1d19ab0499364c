#pragma once
// Scanning a JSON text outside its strings, piece by piece, for what the parser must not be
// given: nesting deeper than the limit, and a NUL byte, before the parser sees either.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrav::bridge {

// Deeper nesting is refused: copying, comparing or writing such a value recurses once per level.
inline constexpr int kMaxJsonDepth = 128;

// Pieces may split the text anywhere, even inside an escape; fed in order they find what the
// whole text would. The first fault found counts.
class NestingScan {
 public:
  void feed(std::string_view piece);
  bool failed() const { return !failure_.empty(); }
  // "nesting deeper than 128 levels at line L, column C" once the text has gone too deep, or
  // "NUL byte outside a string at line L, column C": the parser would take that byte for the
  // end of the text and accept what comes after it unread.
  std::optional<std::string> failure() const;

 private:
  void fail(std::string what);

  int depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;  // the next character is taken whatever it is
  std::size_t line_ = 1;
  std::size_t column_ = 0;
  std::string failure_;
};

}  // namespace kestrav::bridge
