#include "bridge/json_text.h"

#include <cstddef>
#include <utility>

#include "bridge/json_chunks.h"

namespace kestrav::bridge {

namespace {
// Builds the value from the reader's events.
class ValueBuilder final : public JsonEvents {
 public:
  explicit ValueBuilder(nlohmann::json& value) : dom_(value, false) {}
  bool null() override { return dom_.null(); }
  bool boolean(bool value) override { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) override { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    return dom_.number_float(value, text);
  }
  bool string(string_t& value) override { return dom_.string(value); }
  bool start_object(std::size_t size) override { return dom_.start_object(size); }
  bool key(string_t& name) override { return dom_.key(name); }
  bool end_object() override { return dom_.end_object(); }
  bool start_array(std::size_t size) override { return dom_.start_array(size); }
  bool end_array() override { return dom_.end_array(); }

 private:
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom_;
};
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
  nlohmann::json value;
  ValueBuilder builder(value);
  if (auto failure = read_json_events(text, builder, std::move(stop))) {
    return Failure{std::move(*failure)};
  }
  return value;
}

bool JsonEvents::parse_error(std::size_t, const std::string&,
                             const nlohmann::detail::exception& error) {
  failure_ = json_error_text(error);
  return false;
}

std::optional<std::string> read_json_events(std::string_view text, JsonEvents& events,
                                            std::stop_token stop, JsonReading how) {
  bool given = false;
  return read_json_pieces(
      [&]() -> Result<std::string_view> {
        return std::exchange(given, true) ? std::string_view() : text;
      },
      events, std::move(stop), how);
}

}  // namespace kestrav::bridge
