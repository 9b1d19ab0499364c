#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrav {

// A Semantic Versioning 2.0.0 version: "1.2.3-alpha.1+build.5".
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"

  // Throws std::invalid_argument whose text names the problem.
  static SemVer parse(std::string_view text);

  std::string to_string() const;

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

}  // namespace kestrav
