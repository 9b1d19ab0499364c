#include "shell/download_name.h"

namespace kestrav::platform {

std::string download_file_name(std::string_view suggested) {
  if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  for (char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      name += c;
    }
  }
  name.erase(0, name.find_first_not_of('.'));
  return name;
}

}  // namespace kestrav::platform
