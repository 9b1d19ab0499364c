#include "bridge/json_text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "bridge/input_head.h"
#include "bridge/json_chunks.h"

namespace kestrav::bridge {

namespace {
// Builds the value as the library's own parse does; a failure is worded as every reading's.
class TreeBuilder final : public JsonEvents {
 public:
  explicit TreeBuilder(nlohmann::json& root) : tree_(root, false) {}

  bool null() override { return tree_.null(); }
  bool boolean(bool value) override { return tree_.boolean(value); }
  bool number_integer(number_integer_t value) override { return tree_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return tree_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    return tree_.number_float(value, text);
  }
  bool string(string_t& value) override { return tree_.string(value); }
  bool start_object(std::size_t size) override { return tree_.start_object(size); }
  bool key(string_t& name) override { return tree_.key(name); }
  bool end_object() override { return tree_.end_object(); }
  bool start_array(std::size_t size) override { return tree_.start_array(size); }
  bool end_array() override { return tree_.end_array(); }

 private:
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> tree_;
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
  nlohmann::json value;
  TreeBuilder builder(value);
  if (auto failure = read_json_events(text, builder, std::move(stop))) {
    return Failure{std::move(*failure)};
  }
  return value;
}

bool JsonEvents::parse_error(std::size_t position, const std::string& token,
                             const nlohmann::detail::exception& error) {
  const TextPlace place = whole_ ? place_in(*whole_, position) : places_->place(position);
  failure_ = parser_failure_text(error, token, place);
  return false;
}

std::optional<std::string> read_json_events(std::string_view text, JsonEvents& events,
                                            std::stop_token stop, JsonReading how) {
  return read_whole_json(text, events, std::move(stop), how);
}

}  // namespace kestrav::bridge
