#pragma once
// A value, or the text saying why it could not be made: for parsers whose failures are ordinary
// outcomes rather than exceptional ones.

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace kestrav {

struct Failure {
  std::string text;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Unchecked access, as with std::optional; call only when ok().
  const T& operator*() const& { return std::get<0>(state_); }
  T& operator*() & { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  const T* operator->() const { return &std::get<0>(state_); }

  // Checked access: throws std::invalid_argument carrying the failure text.
  const T& value() const& {
    if (!ok()) {
      throw std::invalid_argument(error());
    }
    return std::get<0>(state_);
  }
  T&& value() && {
    if (!ok()) {
      throw std::invalid_argument(error());
    }
    return std::get<0>(std::move(state_));
  }

  // The failure text; empty when ok().
  const std::string& error() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<1>(state_).text;
  }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace kestrav
