/*
 * Runs start-up in a fixed order: make the builder, build the context on a thread with a larger
 * stack, then run the application with both. A step that fails is reported and ends with status
 * 101.
 */
#include "src/startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "base/failure_report.h"

namespace kestrav {

namespace {

constexpr std::string_view kContextLocation = "src\\main:6:10";
constexpr std::string_view kRunLocation = "src\\main:7:6";
constexpr std::string_view kBuilderLocation = "src\\main:5:5";

// Rethrowing is the only way to look inside an exception_ptr; anything not derived from
// std::exception gets a fixed text.
std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

int start(const StartHooks& hooks) {
  std::optional<AppBuilder> made;
  try {
    made.emplace(hooks.make_builder());
  } catch (...) {
    report_failure("main", kBuilderLocation,
                   "cannot draw the invoke key: " + exception_text(std::current_exception()));
    return 101;
  }
  AppBuilder& builder = *made;

  std::optional<Context> context;
  bool build_failed = false;
  const std::optional<std::string> thread_error =
      hooks.run_on_new_thread(kContextThreadName, kContextThreadStack, [&] {
        // An exception that left the thread's body would terminate the process, so it is caught
        // here and passed on as a flag. The hook joins the thread, so context and build_failed can
        // be read afterwards without a lock.
        try {
          context.emplace(hooks.build_context(hooks.assets));
        } catch (...) {
          build_failed = true;
          report_failure(kContextThreadName, kContextLocation,
                         exception_text(std::current_exception()));
        }
      });
  if (thread_error) {
    report_failure("main", kContextLocation,
                   "unable to create thread with 8MiB stack: " + *thread_error);
    return 101;
  }
  if (build_failed) {
    report_line("the generated Kestrav `Context` panicked during creation\n");
    // Ends the process without running destructors or atexit handlers.
    std::_Exit(101);
  }

  const Result<int> status = hooks.run(std::move(builder), std::move(*context));
  if (!status) {
    report_failure("main", kRunLocation,
                   "error while running kestrav application: " + status.error());
    return 101;
  }
  return *status;
}

}  // namespace kestrav
