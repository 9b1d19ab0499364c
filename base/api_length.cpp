#include "base/api_length.h"

#include <limits>

namespace kestrav {

std::optional<int> api_length(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(length);
}

}  // namespace kestrav
