#pragma once
#include <string>

#include "context/context.h"
#include "shell/app_builder.h"

namespace kestrav {

// Builds the application and runs the event loop; ends the process itself with the loop's exit
// code. Returns only with the diagnostic text of an error raised while building the application.
std::string run(AppBuilder builder, Context context);

}  // namespace kestrav
