#include "shell/win32/path_rules.h"

namespace kestrav::win32 {

std::string_view parent_folder(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    return {};
  }
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

}  // namespace kestrav::win32
