#include "bridge/json_text.h"

namespace kestrav::bridge {

namespace {
// Where a text first nests deeper than the limit, counting brackets outside strings, as "line L,
// column C".
std::string too_deep_at(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    }
    if (in_string) {
      if (c == '\\') {
        ++i;
        ++column;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}
}  // namespace

std::string json_error_text(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
  }
  return std::string(text);
}

Result<nlohmann::json> parse_json_text(std::string_view text) {
  // Before parsing: the parser would build every level first, at many times the text's size.
  if (std::string at = too_deep_at(text); !at.empty()) {
    return Failure{"nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + at};
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return Failure{json_error_text(error)};
  }
}

}  // namespace kestrav::bridge
