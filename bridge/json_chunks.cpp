#include "bridge/json_chunks.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "bridge/json_nesting.h"
#include "bridge/json_text.h"

namespace kestrav::bridge {

namespace {
struct Stopped {};
struct TooDeep {};

// The piece in hand, and what the pieces so far have shown. Each piece is scanned for nesting
// as it arrives, so that a text nested too deep stops the parser there.
class Pieces {
 public:
  Pieces(const JsonPieces& next, std::stop_token stop, bool nesting)
      : next_(next), stop_(std::move(stop)), nesting_(nesting) {}

  // Whether the text has ended, asking for the next piece once this one is used up.
  bool ended() {
    while (at_ == piece_.size() && !ended_) {
      pull();
      if (scan_.too_deep()) {
        throw TooDeep{};
      }
    }
    return ended_;
  }
  char current() const { return piece_[at_]; }
  void advance() {
    ++at_;
    ++taken_;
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
  std::optional<std::string> nesting_failure() const { return scan_.failure(); }
  // How many characters the parser has taken, over every piece.
  const std::size_t& taken() const { return taken_; }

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
    if (nesting_) {
      scan_.feed(piece_);
    }
  }

  const JsonPieces& next_;
  std::stop_token stop_;
  bool nesting_;
  std::string_view piece_;
  std::size_t at_ = 0;
  std::size_t taken_ = 0;
  bool ended_ = false;
  unsigned since_check_ = 0;
  std::optional<std::string> failure_;
  NestingScan scan_;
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

// Every JSON text of the program is parsed here, through one kind of reader, so that the
// parser's code is in the program once.
class JsonReader {
 public:
  static std::optional<std::string> read(const JsonPieces& next, JsonEvents& events,
                                         std::stop_token stop, JsonReading how) {
    Pieces pieces(next, std::move(stop), how.nesting);
    events.failure_.clear();
    events.taken_ = &pieces.taken();
    std::optional<std::string> parser_failure;
    try {
      try {
        if (!nlohmann::json::sax_parse(PieceChars(&pieces), PieceChars(), &events,
                                       nlohmann::json::input_format_t::json, how.strict)) {
          parser_failure = events.failure_;
        }
      } catch (const TooDeep&) {
        // The nesting's failure comes first whatever the parser would have found.
      }
      pieces.drain();
    } catch (const Stopped&) {
      events.taken_ = nullptr;
      return "parsing stopped";
    }
    events.taken_ = nullptr;
    if (pieces.failure()) {
      return pieces.failure();
    }
    if (auto too_deep = pieces.nesting_failure()) {
      return too_deep;
    }
    return parser_failure;
  }
};

std::optional<std::string> read_json_pieces(const JsonPieces& next, JsonEvents& events,
                                            std::stop_token stop, JsonReading how) {
  return JsonReader::read(next, events, std::move(stop), how);
}

std::optional<std::string> check_json_pieces(const JsonPieces& next, std::stop_token stop) {
  JsonEvents passed_over;
  return read_json_pieces(next, passed_over, std::move(stop));
}

}  // namespace kestrav::bridge
