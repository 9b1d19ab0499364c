#include "shell/run.h"

#include <memory>
#include <source_location>
#include <string>

#include "base/failure_report.h"
#include "shell/application.h"

namespace kestrav {
namespace {

constexpr int kFailureStatus = 101;

std::string location(std::source_location where = std::source_location::current()) {
  return "shell\\run:" + std::to_string(where.line()) + ":" + std::to_string(where.column());
}

}  // namespace

Result<int> run(AppBuilder builder, Context context) {
  std::unique_ptr<Application> application;
  try {
    application = std::make_unique<Application>(platform::create_native_backend(),
                                                std::move(builder), std::move(context));
  } catch (const std::exception& failure) {
    return Failure{failure.what()};
  }

  try {
    return application->run();
  } catch (const std::exception& failure) {
    // Window creation at start-up, or any other handler the loop ran.
    report_failure("main", location(), failure.what());
    return kFailureStatus;
  }
}

}  // namespace kestrav
