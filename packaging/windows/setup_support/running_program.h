// The installed program still running while the setup program or the uninstaller would replace or
// remove its files.
#pragma once

namespace kestrav::setup {

// How many processes run the program file at `path`.
int count_running(const wchar_t* path);

// Asks every process running the program file at `path` to close, as a user would (a close
// request to each of its top-level windows), and waits at most `timeout_ms` for all of them to
// end. Returns how many still run.
int close_running(const wchar_t* path, unsigned timeout_ms);

}  // namespace kestrav::setup
