#include "bridge/json_chunks.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "bridge/json_nesting.h"
#include "bridge/json_text.h"

namespace kestrav::bridge {

namespace {
struct Stopped {};
struct ScanFailed {};

// The piece in hand, and what the pieces so far have shown. Each piece is scanned for nesting
// as it arrives, so that a text nested too deep stops the parser there.
class Pieces {
 public:
  Pieces(const JsonPieces& next, std::stop_token stop, bool scan)
      : next_(next), stop_(std::move(stop)), scan_text_(scan) {}

  // Whether the text has ended, asking for the next piece once this one is used up.
  bool ended() {
    while (at_ == piece_.size() && !ended_) {
      pull();
      if (scan_.failed()) {
        throw ScanFailed{};
      }
    }
    return ended_;
  }
  char current() const { return piece_[at_]; }
  void advance() {
    places_.take(piece_[at_]);
    ++at_;
    if (++since_check_ == kCheckEvery) {
      since_check_ = 0;
      if (stop_.stop_requested()) {
        throw Stopped{};
      }
    }
  }
  // The rest of the text, for its size bound and stream faults, which come before the parser's.
  void drain() {
    while (!ended_) {
      pull();
    }
  }

  const std::optional<std::string>& failure() const { return failure_; }
  std::optional<std::string> scan_failure() const { return scan_.failure(); }
  const PlaceCounter& places() const { return places_; }

 private:
  static constexpr unsigned kCheckEvery = 16384;

  void pull() {
    if (stop_.stop_requested()) {
      throw Stopped{};
    }
    Result<std::string_view> piece = next_();
    at_ = 0;
    piece_ = piece ? *piece : std::string_view();
    if (!piece) {
      failure_ = piece.error();
    }
    ended_ = piece_.empty();
    if (scan_text_) {
      scan_.feed(piece_);
    }
  }

  const JsonPieces& next_;
  std::stop_token stop_;
  bool scan_text_;
  std::string_view piece_;
  std::size_t at_ = 0;
  bool ended_ = false;
  unsigned since_check_ = 0;
  std::optional<std::string> failure_;
  NestingScan scan_;
  PlaceCounter places_;
};

// The parser's view of the pieces: one character after another, then the end.
class PieceChars {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  PieceChars() = default;  // the end
  explicit PieceChars(Pieces* pieces) : pieces_(pieces) {}

  reference operator*() const { return pieces_->current(); }
  PieceChars& operator++() {
    pieces_->advance();
    return *this;
  }
  PieceChars operator++(int) {
    PieceChars before = *this;
    ++*this;
    return before;
  }
  bool operator==(const PieceChars& other) const { return at_end() == other.at_end(); }

 private:
  bool at_end() const { return pieces_ == nullptr || pieces_->ended(); }

  Pieces* pieces_ = nullptr;
};
}  // namespace

// Every JSON text of the program is parsed here, through one kind of reader: each kind the
// parser is built for is a copy of the parser in the program.
class JsonReader {
 public:
  static std::optional<std::string> read(const JsonPieces& next, JsonEvents& events,
                                         std::stop_token stop, JsonReading how,
                                         std::optional<std::string_view> whole) {
    Pieces pieces(next, std::move(stop), how.scan);
    events.failure_.clear();
    events.places_ = &pieces.places();
    events.whole_ = whole;
    std::optional<std::string> parser_failure;
    bool stopped = false;
    try {
      try {
        if (!nlohmann::json::sax_parse(PieceChars(&pieces), PieceChars(), &events,
                                       nlohmann::json::input_format_t::json, how.strict)) {
          parser_failure = std::move(events.failure_);
        }
      } catch (const ScanFailed&) {
        // The scan's failure comes first whatever the parser would have found.
      }
      pieces.drain();
    } catch (const Stopped&) {
      stopped = true;
    }
    events.places_ = nullptr;
    events.whole_.reset();
    if (stopped) {
      return "parsing stopped";
    }
    if (pieces.failure()) {
      return pieces.failure();
    }
    if (auto scanned = pieces.scan_failure()) {
      return scanned;
    }
    return parser_failure;
  }
};

std::optional<std::string> read_json_pieces(const JsonPieces& next, JsonEvents& events,
                                            std::stop_token stop, JsonReading how) {
  return JsonReader::read(next, events, std::move(stop), how, std::nullopt);
}

std::optional<std::string> read_whole_json(std::string_view text, JsonEvents& events,
                                           std::stop_token stop, JsonReading how) {
  bool given = false;
  return JsonReader::read(
      [&]() -> Result<std::string_view> {
        return std::exchange(given, true) ? std::string_view() : text;
      },
      events, std::move(stop), how, text);
}

std::optional<std::string> check_json_pieces(const JsonPieces& next, std::stop_token stop) {
  JsonEvents passed_over;
  return read_json_pieces(next, passed_over, std::move(stop));
}

}  // namespace kestrav::bridge
