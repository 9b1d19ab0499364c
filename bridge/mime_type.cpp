#include "bridge/mime_type.h"

#include <algorithm>

#include "base/ascii.h"

namespace kestrav::bridge {

namespace {
bool is_http_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_token_char(char c) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c != '\0' && kSymbols.find(c) != std::string_view::npos);
}

bool is_quoted_string_char(char c) {
  auto byte = static_cast<unsigned char>(c);
  return c == '\t' || (byte >= 0x20 && byte != 0x7F);
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.front())) {
    text.remove_prefix(1);
  }
  return trim_end(text);
}

// Reads up to (not including) the first of `stops`, advancing `rest` past what it read.
std::string_view collect_until(std::string_view& rest, std::string_view stops) {
  std::size_t end = std::min(rest.find_first_of(stops), rest.size());
  std::string_view out = rest.substr(0, end);
  rest.remove_prefix(end);
  return out;
}

// An HTTP quoted string starting at the opening '"', with its value extracted.
std::string collect_quoted_string(std::string_view& rest) {
  std::string value;
  rest.remove_prefix(1);
  while (true) {
    value += collect_until(rest, "\"\\");
    if (rest.empty()) {
      break;
    }
    char quote_or_backslash = rest.front();
    rest.remove_prefix(1);
    if (quote_or_backslash == '\\') {
      if (rest.empty()) {
        value += '\\';
        break;
      }
      value += rest.front();
      rest.remove_prefix(1);
    } else {
      break;
    }
  }
  return value;
}
}  // namespace

bool is_http_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

std::optional<MimeType> parse_mime_type(std::string_view text) {
  std::string_view rest = trim(text);
  std::string_view type = collect_until(rest, "/");
  if (!is_http_token(type) || rest.empty()) {
    return std::nullopt;
  }
  rest.remove_prefix(1);
  std::string_view subtype = trim_end(collect_until(rest, ";"));
  if (!is_http_token(subtype)) {
    return std::nullopt;
  }
  MimeType mime{ascii::lowercase(type), ascii::lowercase(subtype), {}};
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ';'
    while (!rest.empty() && is_http_whitespace(rest.front())) {
      rest.remove_prefix(1);
    }
    std::string name = ascii::lowercase(collect_until(rest, ";="));
    if (!rest.empty()) {
      if (rest.front() == ';') {
        continue;
      }
      rest.remove_prefix(1);  // the '='
    }
    if (rest.empty()) {
      break;
    }
    std::string value;
    if (rest.front() == '"') {
      value = collect_quoted_string(rest);
      collect_until(rest, ";");
    } else {
      value = trim_end(collect_until(rest, ";"));
      if (value.empty()) {
        continue;
      }
    }
    bool known = std::any_of(mime.parameters.begin(), mime.parameters.end(),
                             [&](const auto& parameter) { return parameter.first == name; });
    if (is_http_token(name) && std::all_of(value.begin(), value.end(), is_quoted_string_char) &&
        !known) {
      mime.parameters.emplace_back(std::move(name), std::move(value));
    }
  }
  return mime;
}

}  // namespace kestrav::bridge
