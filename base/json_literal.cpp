#include "base/json_literal.h"

#include <algorithm>

namespace kestrav {

namespace {
constexpr std::string_view kOpen = "JSON.parse('";
constexpr std::string_view kClose = "')";

bool needs_escape(char c) {
  return c == '\\' || c == '\'';
}
}  // namespace

std::size_t json_literal_size(std::string_view json_text) {
  auto escapes =
      static_cast<std::size_t>(std::count_if(json_text.begin(), json_text.end(), needs_escape));
  return kOpen.size() + json_text.size() + escapes + kClose.size();
}

std::string json_literal(std::string_view json_text) {
  std::string out;
  out.reserve(json_literal_size(json_text));
  out += kOpen;
  for (char c : json_text) {
    if (needs_escape(c)) {
      out += '\\';
    }
    out += c;
  }
  out += kClose;
  return out;
}

}  // namespace kestrav
