#include "bridge/events/event_name.h"

#include <algorithm>

#include "base/utf8.h"
#include "bridge/events/alphanumeric_ranges.h"

namespace kestrav::bridge {

bool is_alphanumeric(char32_t code_point) {
  const auto& ranges = unicode::kAlphanumeric;
  auto after = std::upper_bound(
      ranges.begin(), ranges.end(), code_point,
      [](char32_t value, const unicode::CodePointRange& range) { return value < range.first; });
  return after != ranges.begin() && code_point <= std::prev(after)->last;
}

bool is_valid_event_name(std::string_view name) {
  while (!name.empty()) {
    auto code_point = take_code_point(name);
    if (!code_point) {
      return false;
    }
    const char32_t c = *code_point;
    if (c != U'-' && c != U'/' && c != U':' && c != U'_' && !is_alphanumeric(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace kestrav::bridge
