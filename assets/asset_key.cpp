#include "assets/asset_key.h"

namespace kestrav::assets {

std::string normalize_asset_key(std::string_view path) {
  std::string key = "/";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += segment;
      key += '/';
    }
    start = end + 1;
  }
  if (key.size() > 1)
    key.pop_back();
  return key;
}

}  // namespace kestrav::assets
