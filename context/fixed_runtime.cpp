#include "context/fixed_runtime.h"

namespace kestrav {

std::optional<EnvironmentVariable> fixed_runtime_variable(
    const Config& config, const std::filesystem::path& executable_folder) {
  const auto* fixed = std::get_if<FixedRuntime>(&config.bundle.windows.webview_install_mode);
  if (fixed == nullptr) {
    return std::nullopt;
  }
  return EnvironmentVariable{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", executable_folder / fixed->path};
}

}  // namespace kestrav
