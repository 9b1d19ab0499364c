#include "tests/wine/webview/runtime_mode.h"

#include <cstdlib>

namespace standin {

bool runtime_mode(std::string_view name) {
  const char* mode = std::getenv("KESTRAV_STANDIN_RUNTIME");
  return mode != nullptr && name == mode;
}

}  // namespace standin
