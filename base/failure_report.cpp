#include "base/failure_report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestrav {

namespace {

constexpr std::string_view kBacktraceVariable = "KESTRAV_BACKTRACE";

bool backtrace_requested() {
  const char* value = std::getenv(kBacktraceVariable.data());
  return value != nullptr && std::string_view(value) != "0" && std::string_view(value) != "";
}

std::atomic<bool> reported_before{false};

}  // namespace

std::string failure_report_text(std::string_view thread_name, std::uint64_t thread_id,
                                std::string_view location, std::string_view message,
                                const std::optional<std::vector<std::string>>& backtrace,
                                bool first_report) {
  std::string text = "\nthread '";
  text += thread_name;
  text += "' (" + std::to_string(thread_id) + ") panicked at ";
  text += location;
  text += ":\n";
  text += message;
  text += "\n";
  if (backtrace) {
    text += "stack backtrace:\n";
    for (std::size_t i = 0; i < backtrace->size(); ++i) {
      text += "  " + std::to_string(i) + ": " + (*backtrace)[i] + "\n";
    }
  } else if (first_report) {
    text += "note: run with `";
    text += kBacktraceVariable;
    text += "=1` environment variable to display a backtrace\n";
  }
  return text;
}

void report_failure(std::string_view thread_name, std::string_view location,
                    std::string_view message) {
  std::optional<std::vector<std::string>> backtrace;
  if (backtrace_requested()) {
    backtrace = current_stack_frames();
  }
  const bool first = !reported_before.exchange(true);
  report_line(failure_report_text(thread_name, current_os_thread_id(), location, message, backtrace,
                                  first));
}

void report_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kestrav
