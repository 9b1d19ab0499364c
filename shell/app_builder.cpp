#include "shell/app_builder.h"

#include <array>
#include <cstdint>

#include "base/random.h"
#include "base/z85.h"
#include "bridge/scripts/init_scripts.h"

namespace kestrav {

AppBuilder::AppBuilder() {
  std::array<std::uint8_t, 16> bytes;
  fill_random(bytes);
  invoke_key_ = z85_encode(bytes);
  invoke_script_ = bridge::render_invoke_script(invoke_key_);
}

}  // namespace kestrav
