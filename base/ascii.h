#pragma once
// ASCII's letter case and hex digits, the same in every locale: protocol texts (header names,
// schemes, hosts, MIME types) fold only A-Z.

#include <string>
#include <string_view>

namespace kestrav::ascii {

constexpr char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowercase(std::string_view text);

bool equals_ignoring_case(std::string_view a, std::string_view b);

// The value of a hex digit of either case; -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace kestrav::ascii
