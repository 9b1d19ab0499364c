#pragma once
#include "base/result.h"
#include "context/context.h"
#include "shell/app_builder.h"

namespace kestrav {

// Builds the application and runs the event loop. Returns the process's exit status: the loop's
// exit code, or 101 after a failure of a handler the loop ran (reported on standard error). Fails
// with the diagnostic text of an error raised while building the application.
Result<int> run(AppBuilder builder, Context context);

}  // namespace kestrav
