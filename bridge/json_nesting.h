#pragma once
// Counting a JSON text's brackets outside its strings, piece by piece, to find where it first
// nests deeper than the limit before a parser sees it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrav::bridge {

// Deeper nesting is refused: copying, comparing or writing such a value recurses once per level.
inline constexpr int kMaxJsonDepth = 128;

// Pieces may split the text anywhere, even inside an escape; fed in order they find what the
// whole text would.
class NestingScan {
 public:
  void feed(std::string_view piece);
  bool too_deep() const { return !failure_.empty(); }
  // "nesting deeper than 128 levels at line L, column C" once the text has gone too deep.
  std::optional<std::string> failure() const;

 private:
  int depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;  // the next character is taken whatever it is
  std::size_t line_ = 1;
  std::size_t column_ = 0;
  std::string failure_;
};

}  // namespace kestrav::bridge
