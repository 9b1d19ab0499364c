#include "bridge/json_nesting.h"

#include <utility>

namespace kestrav::bridge {

void NestingScan::feed(std::string_view piece) {
  for (char c : piece) {
    if (failed()) {
      return;
    }
    ++column_;
    if (escaped_) {
      // Taken as it is, a line break too: the parser refuses it inside a string anyway.
      escaped_ = false;
      continue;
    }
    if (c == '\n') {
      ++line_;
      column_ = 0;
    }
    if (in_string_) {
      // A NUL byte here is the parser's to refuse, as any control character in a string.
      if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
      continue;
    }
    if (c == '"') {
      in_string_ = true;
    } else if (c == '[' || c == '{') {
      if (++depth_ > kMaxJsonDepth) {
        fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      }
    } else if (c == ']' || c == '}') {
      --depth_;
    } else if (c == '\0') {
      fail("NUL byte outside a string");
    }
  }
}

void NestingScan::fail(std::string what) {
  failure_ =
      std::move(what) + " at line " + std::to_string(line_) + ", column " + std::to_string(column_);
}

std::optional<std::string> NestingScan::failure() const {
  if (!failed()) {
    return std::nullopt;
  }
  return failure_;
}

}  // namespace kestrav::bridge
