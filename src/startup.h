#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "assets/embedded_assets.h"
#include "base/result.h"
#include "context/context.h"
#include "shell/app_builder.h"

namespace kestrav {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr char kContextThreadName[] = "generated kestrav context creation";

// What start-up calls; tests replace parts of it to make each step fail.
struct StartHooks {
  assets::EmbeddedAssets assets;
  // Runs on the context-building thread; a thrown exception is a failed build.
  std::function<Context(assets::EmbeddedAssets)> build_context;
  // Creates the context-building thread, runs the body on it and joins it; returns the operating
  // system's error when the thread cannot be created.
  std::function<std::optional<std::string>(const std::string& name, std::size_t stack,
                                           const std::function<void()>& body)>
      run_on_new_thread;
  // Returns the exit status, or fails with the diagnostic text of an error.
  std::function<Result<int>(AppBuilder, Context)> run;
  // Draws the invoke key from the operating system's random source; throws when it fails.
  std::function<AppBuilder()> make_builder = [] { return AppBuilder(); };
};

// The program's start-up sequence; returns the exit status. A failed context build ends the
// process at once with status 101; so does a random source that cannot give the invoke key,
// after its report on the main thread.
int start(const StartHooks& hooks);

}  // namespace kestrav
