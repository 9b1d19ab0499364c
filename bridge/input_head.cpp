#include "bridge/input_head.h"

namespace kestrav::bridge {

std::string input_head(std::string_view input) {
  if (input.size() <= kInputHead) {
    return std::string(input);
  }
  std::size_t end = kInputHead;
  // Back to the start of a sequence the cut would split; a byte that starts none stays.
  for (std::size_t back = 0; back < 3 && (static_cast<unsigned char>(input[end]) & 0xC0) == 0x80;
       ++back) {
    --end;
  }
  if ((static_cast<unsigned char>(input[end]) & 0xC0) == 0x80) {
    end = kInputHead;
  }
  return std::string(input.substr(0, end)) + "...";
}

}  // namespace kestrav::bridge
