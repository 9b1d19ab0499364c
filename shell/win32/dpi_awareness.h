#pragma once

namespace kestrav::win32 {

// Declares the process per-monitor DPI aware, with the newest of the system's functions for it.
// Runs once per process; later calls do nothing. The system's answer is not an error: a process
// that is aware already (as under Wine) is refused, and stays aware.
void declare_dpi_awareness();
// Whether declare_dpi_awareness() has run in this process.
bool dpi_awareness_declared();

}  // namespace kestrav::win32
