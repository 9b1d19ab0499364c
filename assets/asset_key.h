#pragma once
#include <string>
#include <string_view>

namespace kestrav::assets {

// Turns a relative path into the key the asset table uses, by Windows path rules: "/" and "\\"
// both separate, empty and "." segments vanish, ".." is kept as it is (the table is looked up by
// exact key, so it cannot climb anywhere). "index.html" -> "/index.html", "a\\b//c" -> "/a/b/c".
std::string normalize_asset_key(std::string_view path);

}  // namespace kestrav::assets
