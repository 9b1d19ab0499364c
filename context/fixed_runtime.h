#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "context/config.h"

namespace kestrav {

struct EnvironmentVariable {
  std::string name;
  std::string value;
};

// When the installer ships a fixed web-view runtime in a folder beside the executable, the
// variable that points the runtime loader there. Set it before any window is made. The folder is
// UTF-8 text; `path_separator` is the platform's.
std::optional<EnvironmentVariable> fixed_runtime_variable(const Config& config,
                                                          std::string_view executable_folder,
                                                          std::string_view path_separator);

}  // namespace kestrav
