#include "base/random.h"

namespace kestrav {

std::uint64_t random_u64() {
  std::uint8_t bytes[8];
  fill_random(bytes);
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes) {
    value = (value << 8) | b;
  }
  return value;
}

}  // namespace kestrav
