#include "shell/download_name.h"

#include <algorithm>

#include "base/utf8.h"
#include "shell/invisible_ranges.h"

namespace kestrav::platform {
namespace {

constexpr std::size_t kMaxFileNameBytes = 255;

bool invisible(char32_t c) {
  const auto& table = unicode::kInvisible;
  auto after =
      std::upper_bound(table.begin(), table.end(), c,
                       [](char32_t v, const unicode::CodePointRange& r) { return v < r.first; });
  return after != table.begin() && c <= std::prev(after)->last;
}

// The longest prefix of valid UTF-8 `text` that fits in `bytes` and ends at a character boundary.
std::string_view cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) {
    return text;
  }
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  const std::string valid = utf8_lossy(suggested);
  std::string name;
  std::string_view rest = valid;
  while (!rest.empty()) {
    const std::string_view before = rest;
    const char32_t c = *take_code_point(rest);
    if (!invisible(c)) {
      name.append(before.substr(0, before.size() - rest.size()));
    }
  }
  name.erase(0, name.find_first_not_of('.'));
  if (name.size() <= kMaxFileNameBytes) {
    return name;
  }
  // The extension stays whole when at least one character of the stem fits before it.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    const std::string_view extension = std::string_view(name).substr(dot);
    const std::string_view stem =
        cut(std::string_view(name).substr(0, dot),
            kMaxFileNameBytes - std::min(extension.size(), kMaxFileNameBytes));
    if (!stem.empty()) {
      return std::string(stem).append(extension);
    }
  }
  return std::string(cut(name, kMaxFileNameBytes));
}

}  // namespace kestrav::platform
