#pragma once
// Which of the shell's engine faults a WebView2 process event stands for. The numbers are the
// runtime's documented values of its failure kinds and reasons; the host checks them against the
// SDK at build time.

#include <optional>

#include "shell/recovery.h"

namespace kestrav::win32 {

namespace process_failed_kind {
inline constexpr int browser_process_exited = 0;
inline constexpr int render_process_exited = 1;
inline constexpr int render_process_unresponsive = 2;
inline constexpr int frame_render_process_exited = 3;
}  // namespace process_failed_kind

namespace process_failed_reason {
inline constexpr int unexpected = 0;
inline constexpr int unresponsive = 1;
inline constexpr int terminated = 2;
inline constexpr int crashed = 3;
inline constexpr int launch_failed = 4;
inline constexpr int out_of_memory = 5;
inline constexpr int profile_deleted = 6;
}  // namespace process_failed_reason

// Nothing for the processes the engine replaces by itself (utility, GPU, plugin helpers).
// `reason` is only read for a renderer that exited; absent on runtimes that do not tell it.
std::optional<platform::EngineFault> process_failed_fault(int kind, std::optional<int> reason);

}  // namespace kestrav::win32
