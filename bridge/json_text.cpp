#include "bridge/json_text.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "bridge/input_head.h"

namespace kestrav::bridge {

namespace {
struct Stopped {};

// Reads the text for the parser, notes how far it has got, and looks for a stop request every
// few kilobytes.
class StoppableChars {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  StoppableChars() = default;
  StoppableChars(const char* at, const std::stop_token* stop, const char** reached = nullptr)
      : at_(at), stop_(stop), reached_(reached) {}

  reference operator*() const { return *at_; }
  StoppableChars& operator++() {
    ++at_;
    if (reached_ != nullptr) {
      *reached_ = at_;
    }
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
  const char** reached_ = nullptr;
  unsigned since_check_ = 0;
};

// Before parsing: the parser would build every level first, at many times the text's size, and
// would take a NUL byte for the text's end.
std::optional<std::string> scan_failure(std::string_view text) {
  NestingScan scan;
  scan.feed(text);
  return scan.failure();
}

// Builds the value as the library's own parse does, and words a failure as the other readers do.
class TreeBuilder {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  TreeBuilder(json& root, std::string_view text) : tree_(root, false), text_(text) {}

  bool null() { return tree_.null(); }
  bool boolean(bool value) { return tree_.boolean(value); }
  bool number_integer(number_integer_t value) { return tree_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return tree_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) {
    return tree_.number_float(value, text);
  }
  bool string(string_t& value) { return tree_.string(value); }
  bool binary(binary_t& value) { return tree_.binary(value); }
  bool start_object(std::size_t size) { return tree_.start_object(size); }
  bool key(string_t& name) { return tree_.key(name); }
  bool end_object() { return tree_.end_object(); }
  bool start_array(std::size_t size) { return tree_.start_array(size); }
  bool end_array() { return tree_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    failure = parser_failure_text(error, token, place_in(text_, position));
    return false;
  }

  std::string failure;

 private:
  nlohmann::detail::json_sax_dom_parser<json> tree_;
  std::string_view text_;
};
}  // namespace

TextPlace place_in(std::string_view text, std::size_t position) {
  text = text.substr(0, position);
  const std::size_t last_break = text.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  return {.line = static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1,
          .column = text.size() - line_start};
}

TextPlace PlaceCounter::place(std::size_t position) const {
  if (position >= line_start_) {
    return {.line = lines_ + 1, .column = position - line_start_};
  }
  return {.line = lines_, .column = position - previous_line_start_};
}

std::string parser_failure_text(const nlohmann::json::exception& error, const std::string& token,
                                TextPlace place) {
  std::string text = json_error_text(error);
  if (token.size() > kInputHead) {
    const std::string quoted = "'" + token + "'";
    if (auto at = text.find(quoted); at != std::string::npos) {
      text.replace(at, quoted.size(), "'" + input_head(token) + "'");
    }
  }
  // The library's only message without a place.
  constexpr int kNumberOverflow = 406;
  if (error.id == kNumberOverflow) {
    text += " at line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
  }
  return text;
}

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
  if (auto failure = scan_failure(text)) {
    return Failure{std::move(*failure)};
  }
  nlohmann::json value;
  TreeBuilder builder(value, text);
  try {
    const bool parsed =
        stop.stop_possible()
            ? nlohmann::json::sax_parse(StoppableChars(text.data(), &stop),
                                        StoppableChars(text.data() + text.size(), &stop), &builder)
            : nlohmann::json::sax_parse(text, &builder);
    if (!parsed) {
      return Failure{std::move(builder.failure)};
    }
  } catch (const Stopped&) {
    return Failure{"parsing stopped"};
  }
  return value;
}

bool JsonEvents::parse_error(std::size_t position, const std::string& token,
                             const nlohmann::detail::exception& error) {
  const TextPlace place = places_ != nullptr ? places_->place(position) : place_in(text_, position);
  failure_ = parser_failure_text(error, token, place);
  return false;
}

std::optional<std::string> read_json_events(std::string_view text, JsonEvents& events,
                                            std::stop_token stop) {
  if (auto failure = scan_failure(text)) {
    return failure;
  }
  const char* reached = text.data();
  events.start_ = text.data();
  events.text_ = text;
  events.reached_ = &reached;
  events.failure_.clear();
  std::optional<std::string> failure;
  try {
    const char* end = text.data() + text.size();
    if (!nlohmann::json::sax_parse(StoppableChars(text.data(), &stop, &reached),
                                   StoppableChars(end, &stop, &reached), &events)) {
      failure = std::move(events.failure_);
    }
  } catch (const Stopped&) {
    failure = "parsing stopped";
  }
  events.reached_ = &events.start_;
  events.text_ = {};
  return failure;
}

}  // namespace kestrav::bridge
