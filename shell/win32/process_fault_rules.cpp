#include "shell/win32/process_fault_rules.h"

namespace kestrav::win32 {

std::optional<platform::EngineFault> process_failed_fault(int kind, std::optional<int> reason) {
  using platform::EngineFault;
  switch (kind) {
    case process_failed_kind::browser_process_exited:
      return EngineFault::browser_exited;
    case process_failed_kind::render_process_unresponsive:
      return EngineFault::renderer_unresponsive;
    case process_failed_kind::frame_render_process_exited:
      return EngineFault::subframe_renderer_gone;
    case process_failed_kind::render_process_exited:
      if (reason == process_failed_reason::terminated) {
        return EngineFault::renderer_killed;
      }
      if (reason == process_failed_reason::out_of_memory) {
        return EngineFault::renderer_out_of_memory;
      }
      return EngineFault::renderer_crashed;
    default:
      return std::nullopt;
  }
}

}  // namespace kestrav::win32
