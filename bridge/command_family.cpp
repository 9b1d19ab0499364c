#include "bridge/command_family.h"

#include <algorithm>

namespace kestrav::bridge {

bool CommandFamily::knows(std::string_view command) const {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

}  // namespace kestrav::bridge
