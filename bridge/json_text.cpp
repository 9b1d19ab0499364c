#include "bridge/json_text.h"

#include <cstddef>
#include <iterator>

namespace kestrav::bridge {

namespace {
struct Stopped {};

// Reads the text for the parser and looks for a stop request every few kilobytes.
class StoppableChars {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  StoppableChars() = default;
  StoppableChars(const char* at, const std::stop_token* stop) : at_(at), stop_(stop) {}

  reference operator*() const { return *at_; }
  StoppableChars& operator++() {
    ++at_;
    if (++since_check_ == kCheckEvery) {
      since_check_ = 0;
      if (stop_->stop_requested()) {
        throw Stopped{};
      }
    }
    return *this;
  }
  StoppableChars operator++(int) {
    StoppableChars before = *this;
    ++*this;
    return before;
  }
  bool operator==(const StoppableChars& other) const { return at_ == other.at_; }

 private:
  static constexpr unsigned kCheckEvery = 16384;
  const char* at_ = nullptr;
  const std::stop_token* stop_ = nullptr;
  unsigned since_check_ = 0;
};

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

Result<nlohmann::json> parse_json_text(std::string_view text, std::stop_token stop) {
  // Before parsing: the parser would build every level first, at many times the text's size.
  if (std::string at = too_deep_at(text); !at.empty()) {
    return Failure{"nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + at};
  }
  try {
    if (!stop.stop_possible()) {
      return nlohmann::json::parse(text);
    }
    return nlohmann::json::parse(StoppableChars(text.data(), &stop),
                                 StoppableChars(text.data() + text.size(), &stop));
  } catch (const nlohmann::json::exception& error) {
    return Failure{json_error_text(error)};
  } catch (const Stopped&) {
    return Failure{"parsing stopped"};
  }
}

}  // namespace kestrav::bridge
