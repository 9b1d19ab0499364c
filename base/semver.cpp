#include "base/semver.h"

#include <limits>
#include <stdexcept>

namespace kestrav {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string describe(char c) {
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
    constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  return std::string("character '") + c + "'";
}

[[noreturn]] void fail(const std::string& message) {
  throw std::invalid_argument(message);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  SemVer parse() {
    if (text_.empty()) {
      fail("empty string, expected a semantic version");
    }
    SemVer version;
    version.major = number("major");
    dot("major");
    version.minor = number("minor");
    dot("minor");
    version.patch = number("patch");
    if (peek('-')) {
      ++pos_;
      version.pre_release = identifiers("pre-release", /*numeric_leading_zero_allowed=*/false);
    }
    if (peek('+')) {
      ++pos_;
      version.build = identifiers("build metadata", /*numeric_leading_zero_allowed=*/true);
    }
    if (pos_ != text_.size()) {
      fail("unexpected " + describe(text_[pos_]) + " after " + last_part_);
    }
    return version;
  }

 private:
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  std::uint64_t number(const std::string& part) {
    const std::string name = part + " version number";
    last_part_ = name;
    if (pos_ == text_.size()) {
      fail("unexpected end of input while parsing " + name);
    }
    if (!is_digit(text_[pos_])) {
      fail("unexpected " + describe(text_[pos_]) + " while parsing " + name);
    }
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      const std::uint64_t digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        fail(name + " exceeds the largest 64-bit number");
      }
      value = value * 10 + digit;
      ++pos_;
    }
    if (pos_ - start > 1 && text_[start] == '0') {
      fail("invalid leading zero in " + name);
    }
    return value;
  }

  void dot(const std::string& part) {
    if (pos_ == text_.size()) {
      fail("unexpected end of input after " + part + " version number");
    }
    if (text_[pos_] != '.') {
      fail("unexpected " + describe(text_[pos_]) + " after " + part + " version number");
    }
    ++pos_;
  }

  std::vector<std::string> identifiers(const std::string& part, bool leading_zero_allowed) {
    last_part_ = part;
    std::vector<std::string> out;
    while (true) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && is_identifier_char(text_[pos_])) {
        ++pos_;
      }
      const std::string_view id = text_.substr(start, pos_ - start);
      if (id.empty()) {
        if (pos_ == text_.size() || text_[pos_] == '.' || text_[pos_] == '+') {
          fail("empty identifier in " + part);
        }
        fail("unexpected " + describe(text_[pos_]) + " in " + part);
      }
      bool numeric = true;
      for (char c : id) {
        numeric = numeric && is_digit(c);
      }
      if (numeric && !leading_zero_allowed && id.size() > 1 && id[0] == '0') {
        fail("invalid leading zero in " + part + " identifier \"" + std::string(id) + "\"");
      }
      out.emplace_back(id);
      if (!peek('.')) {
        return out;
      }
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string last_part_;
};

}  // namespace

SemVer SemVer::parse(std::string_view text) {
  return Parser(text).parse();
}

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    out += (i == 0 ? "-" : ".") + pre_release[i];
  }
  for (std::size_t i = 0; i < build.size(); ++i) {
    out += (i == 0 ? "+" : ".") + build[i];
  }
  return out;
}

}  // namespace kestrav
