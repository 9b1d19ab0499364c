#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "context/config.h"

namespace kestrav {

struct EnvironmentVariable {
  std::string name;
  std::filesystem::path value;
};

// When the installer ships a fixed web-view runtime in a folder beside the executable, the
// variable that points the runtime loader there. Set it before any window is made.
std::optional<EnvironmentVariable> fixed_runtime_variable(
    const Config& config, const std::filesystem::path& executable_folder);

}  // namespace kestrav
