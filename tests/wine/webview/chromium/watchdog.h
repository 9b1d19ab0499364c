#pragma once
// The shell that runs beside the browser, since the browser runs natively: Wine makes it a child
// of init, out of reach of the process that starts it and of a job object, which holds Wine's
// processes only.
// - It waits (up to 10 s) for the browser of an earlier run on the same profile to end, which
//   would otherwise take this run's start as its own and leave it without an endpoint.
// - The browser's own output would mix with the host's standard error, and Wine does not hand
//   a native process the standard handles it is given: it goes into a file in the profile.
// - It ends the browser once the starting process is gone, however it ended, as the runtime's
//   browser ends with the last environment.
// The script text is fixed: the profile path and the processes come as its arguments, and a
// process is told by its id and its start time, so that a reused id is not taken for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin::chromium {

// Wine's own call for the Unix path of a Windows path; empty when there is none.
std::string unix_path(const std::wstring& windows_path);

// A native process: its id and its start time in clock ticks after boot (/proc/<id>/stat).
struct UnixProcess {
  long id = 0;
  unsigned long long start = 0;
};

// Reads the id and the start time from the text of /proc/<id>/stat.
std::optional<UnixProcess> parse_process_stat(std::string_view stat);
// The Unix process behind this one's /proc/self. Wine opens the file in its server, so this is
// the prefix's wineserver, which outlives every Wine process of the run: the browser ends with
// the run rather than with this process.
std::optional<UnixProcess> this_unix_process();

// The command line that runs the watchdog over `browser_command` (the executable and its
// arguments), for `program`, with the browser's output into `profile_unix`.
std::wstring watchdog_command_line(const std::string& profile_unix, const UnixProcess& program,
                                   const std::vector<std::string>& browser_command);
// Starts it; false with `error` set when it cannot be started.
bool start_watchdog(const std::string& profile_unix, const UnixProcess& program,
                    const std::vector<std::string>& browser_command, std::string& error);

}  // namespace standin::chromium
