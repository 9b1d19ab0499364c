#pragma once
// File-system paths are carried as UTF-8 text; the platform's separator comes from the caller.

#include <string>
#include <string_view>

namespace kestrav {

// `folder` and the relative `name` with `separator` between them. None is added when the folder
// is empty or already ends in `separator` or in "/", which every platform takes as one.
std::string join_path(std::string_view folder, std::string_view name, std::string_view separator);

}  // namespace kestrav
