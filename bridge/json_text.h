#pragma once
// Parsing JSON texts from pages: building their values, or only reading them through.

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/json_nesting.h"

namespace kestrav::bridge {

// A place in a text as the parser's messages name it: lines count from 1, and the column is the
// number of characters read on the line up to the place.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 0;
  bool operator==(const TextPlace&) const = default;
};

// Where the first `position` characters of `text` reach.
TextPlace place_in(std::string_view text, std::size_t position);

// Counts lines as a reader takes a text's characters one at a time, for a text it does not keep.
class PlaceCounter {
 public:
  void take(char c) {
    ++taken_;
    if (c == '\n') {
      previous_line_start_ = line_start_;
      line_start_ = taken_;
      ++lines_;
    }
  }
  // Where `position` characters reach: the parser stands at most one character (its lookahead)
  // behind what it has taken.
  TextPlace place(std::size_t position) const;
  std::size_t taken() const { return taken_; }

 private:
  std::size_t taken_ = 0;
  std::size_t lines_ = 0;
  std::size_t line_start_ = 0;
  std::size_t previous_line_start_ = 0;
};

// The value, or a failure text naming line and column. A stop request ends the parse within a
// few kilobytes of text, with a failure.
Result<nlohmann::json> parse_json_text(std::string_view text, std::stop_token stop = {});

// How a text is read: `strict` false ends the reading at the end of the first value, whatever
// follows; `scan` false leaves the text unscanned for nesting and NUL bytes.
struct JsonReading {
  bool strict = true;
  bool scan = true;
};

// Sees every value of a text that read_json_events reads, with no value built. Every event is
// taken and passed over unless a subclass wants it.
class JsonEvents : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) final { return true; }  // not in JSON texts
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) final;
  // The parser's failure text, once parse_error has been called.
  const std::string& failure() const { return failure_; }

 protected:
  // How many characters of the text the reader has taken: up to the end of the event's token,
  // or one character past it for a number.
  std::size_t taken() const { return places_ != nullptr ? places_->taken() : 0; }

 private:
  friend class JsonReader;
  std::string failure_;
  // Where the parser stands, while a text is read.
  const PlaceCounter* places_ = nullptr;
  // The whole text, when it is read as one piece: places are found in it.
  std::optional<std::string_view> whole_;
};

// Reads a whole text into `events` without building it: the same checks, in the same order and
// with the same failure texts, as parse_json_text. Memory grows with the nesting and the longest
// string, not with the text. Nothing when the text is valid.
std::optional<std::string> read_json_events(std::string_view text, JsonEvents& events,
                                            std::stop_token stop = {}, JsonReading how = {});

// The parser's failure text: the library's, with the offending token quoted only by its head and
// the place named where the library names none (a number too large).
std::string parser_failure_text(const nlohmann::json::exception& error, const std::string& token,
                                TextPlace place);

// An exception's text without the library's "[json.exception...] " tag.
std::string json_error_text(const nlohmann::json::exception& error);

}  // namespace kestrav::bridge
