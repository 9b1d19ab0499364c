#pragma once
// Start-up failure reports on the standard error stream.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrav {

// "\nthread '<name>' (<id>) panicked at <location>:\n<message>\n", followed by the requested
// backtrace, or on the first report of the process by a line telling how to request one.
std::string failure_report_text(std::string_view thread_name, std::uint64_t thread_id,
                                std::string_view location, std::string_view message,
                                const std::optional<std::vector<std::string>>& backtrace,
                                bool first_report);

// Writes the report of a failure on the calling thread to the standard error stream. A missing
// stream (a windowed program started from the desktop) is not an error.
void report_failure(std::string_view thread_name, std::string_view location,
                    std::string_view message);

// Writes a plain line to the standard error stream.
void report_line(std::string_view line);

// The calling thread's id as the operating system shows it.
std::uint64_t current_os_thread_id();

// The calling thread's stack, one text per frame, innermost first.
std::vector<std::string> current_stack_frames();

}  // namespace kestrav
