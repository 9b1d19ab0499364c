#include "base/http.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"

namespace kestrav::http {

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

void Headers::append(std::string name, std::string value) {
  entries_.push_back({std::move(name), std::move(value)});
}

void Headers::set(std::string_view name, std::string value) {
  for (auto& header : entries_) {
    if (ascii::equals_ignoring_case(header.name, name)) {
      header.value = std::move(value);
      return;
    }
  }
  entries_.push_back({std::string(name), std::move(value)});
}

const std::string* Headers::find(std::string_view name) const {
  for (const auto& header : entries_) {
    if (ascii::equals_ignoring_case(header.name, name)) {
      return &header.value;
    }
  }
  return nullptr;
}

BodyReader take_body_pieces(Request& request) {
  if (request.read_body) {
    return std::exchange(request.read_body, nullptr);
  }
  return [body = std::exchange(request.body, {}), at = std::size_t{0}]() mutable {
    constexpr std::size_t kPiece = 16384;
    std::string piece = body.substr(at, kPiece);
    at += piece.size();
    return Result<std::string>(std::move(piece));
  };
}

Result<std::optional<std::string>> take_body(Request& request, std::size_t limit, BodyUse use) {
  if (!request.read_body) {
    std::string body = std::exchange(request.body, {});
    if (body.size() > limit) {
      return std::optional<std::string>();
    }
    if (use == BodyUse::count) {
      body.clear();
    }
    return std::optional<std::string>(std::move(body));
  }
  BodyReader read = std::exchange(request.read_body, nullptr);
  std::string body;
  std::size_t size = 0;
  for (;;) {
    Result<std::string> piece = read();
    if (!piece) {
      return Failure{piece.error()};
    }
    if ((*piece).empty()) {
      return std::optional<std::string>(std::move(body));
    }
    if ((*piece).size() > limit - size) {
      return std::optional<std::string>();
    }
    size += (*piece).size();
    if (use == BodyUse::keep) {
      body += *piece;
    }
  }
}

Result<std::string> read_body_piece(const StreamRead& read) {
  std::string piece(16384, '\0');
  Result<std::size_t> got = read(piece.data(), piece.size());
  if (!got) {
    return Failure{"cannot read the request body: " + got.error()};
  }
  piece.resize(*got);
  return piece;
}

Response text_response(std::uint16_t status, std::string text) {
  Response response{.status = status, .headers = {}, .body = std::move(text)};
  response.headers.append("Content-Type", "text/plain");
  return response;
}

}  // namespace kestrav::http
