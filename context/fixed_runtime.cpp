#include "context/fixed_runtime.h"

#include "base/path_join.h"

namespace kestrav {

std::optional<EnvironmentVariable> fixed_runtime_variable(const Config& config,
                                                          std::string_view executable_folder,
                                                          std::string_view path_separator) {
  const auto* fixed = std::get_if<FixedRuntime>(&config.bundle.windows.webview_install_mode);
  if (fixed == nullptr) {
    return std::nullopt;
  }
  return EnvironmentVariable{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                             join_path(executable_folder, fixed->path, path_separator)};
}

}  // namespace kestrav
