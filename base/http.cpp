#include "base/http.h"

#include <algorithm>
#include <utility>

namespace kestrav::http {

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

void Headers::append(std::string name, std::string value) {
  entries_.push_back({std::move(name), std::move(value)});
}

void Headers::set(std::string_view name, std::string value) {
  for (auto& header : entries_) {
    if (equals_ignore_ascii_case(header.name, name)) {
      header.value = std::move(value);
      return;
    }
  }
  entries_.push_back({std::string(name), std::move(value)});
}

const std::string* Headers::find(std::string_view name) const {
  for (const auto& header : entries_) {
    if (equals_ignore_ascii_case(header.name, name)) {
      return &header.value;
    }
  }
  return nullptr;
}

std::optional<std::string> take_body(Request& request, std::size_t limit) {
  if (request.read_body) {
    return std::exchange(request.read_body, nullptr)(limit);
  }
  if (request.body.size() > limit) {
    return std::nullopt;
  }
  return std::move(request.body);
}

}  // namespace kestrav::http
