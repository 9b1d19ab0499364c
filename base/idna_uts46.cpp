#include "base/idna_uts46.h"

#include <limits>

namespace kestrav::url::uts46 {

std::optional<std::string> to_ascii(std::string_view domain, const NameToAscii& name_to_ascii) {
  constexpr std::size_t kMaxLength = std::numeric_limits<std::int32_t>::max() / 2;
  if (domain.size() > kMaxLength) {
    return std::nullopt;
  }
  // Punycode is rarely longer than the UTF-8 it encodes; a short buffer is told and retried.
  std::string out(domain.size() + 64, '\0');
  Answer answer = name_to_ascii(domain, out);
  if (answer.status == kStatusBufferOverflow && answer.length > 0 &&
      static_cast<std::size_t>(answer.length) > out.size()) {
    out.assign(static_cast<std::size_t>(answer.length), '\0');
    answer = name_to_ascii(domain, out);
  }
  if (answer.status > kStatusOk || (answer.errors & ~kIgnoredErrors) != 0 || answer.length < 0 ||
      static_cast<std::size_t>(answer.length) > out.size()) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(answer.length));
  return out;
}

}  // namespace kestrav::url::uts46
