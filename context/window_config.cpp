#include "context/window_config.h"

#include <utility>

namespace kestrav {

WindowConfig main_window_config(Url hosted_url) {
  WindowConfig config;
  config.label = "main";
  config.url = std::move(hosted_url);
  config.title = "Quorvel";
  config.width = 1200;
  config.height = 800;
  config.min_width = 900;
  config.min_height = 600;
  return config;
}

}  // namespace kestrav
