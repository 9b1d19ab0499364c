#include "bridge/json_nesting.h"

namespace kestrav::bridge {

void NestingScan::feed(std::string_view piece) {
  for (char c : piece) {
    if (too_deep()) {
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
        failure_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels at line " +
                   std::to_string(line_) + ", column " + std::to_string(column_);
      }
    } else if (c == ']' || c == '}') {
      --depth_;
    }
  }
}

std::optional<std::string> NestingScan::failure() const {
  if (!too_deep()) {
    return std::nullopt;
  }
  return failure_;
}

}  // namespace kestrav::bridge
