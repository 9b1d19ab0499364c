#include "bridge/json_text.h"

#include <cstddef>
#include <iterator>
#include <utility>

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

// Before parsing: the parser would build every level first, at many times the text's size.
std::optional<std::string> too_deep(std::string_view text) {
  NestingScan scan;
  scan.feed(text);
  return scan.failure();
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
  if (auto failure = too_deep(text)) {
    return Failure{std::move(*failure)};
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

bool JsonEvents::parse_error(std::size_t, const std::string&,
                             const nlohmann::detail::exception& error) {
  failure_ = json_error_text(error);
  return false;
}

std::optional<std::string> read_json_events(std::string_view text, JsonEvents& events,
                                            std::stop_token stop) {
  if (auto failure = too_deep(text)) {
    return failure;
  }
  const char* reached = text.data();
  events.start_ = text.data();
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
  return failure;
}

}  // namespace kestrav::bridge
