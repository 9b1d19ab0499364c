#include "base/path_join.h"

namespace kestrav {

std::string join_path(std::string_view folder, std::string_view name, std::string_view separator) {
  std::string joined(folder);
  if (!folder.empty() && !folder.ends_with(separator) && !folder.ends_with('/')) {
    joined += separator;
  }
  joined += name;
  return joined;
}

}  // namespace kestrav
