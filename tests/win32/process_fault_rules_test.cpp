#include "shell/win32/process_fault_rules.h"

#include <gtest/gtest.h>

namespace kestrav::win32 {
namespace {

using platform::EngineFault;

TEST(ProcessFailedFault, EachKindAndReason) {
  namespace kind = process_failed_kind;
  namespace reason = process_failed_reason;
  struct Case {
    int kind;
    std::optional<int> reason;
    std::optional<EngineFault> fault;
  };
  const Case cases[] = {
      {kind::browser_process_exited, std::nullopt, EngineFault::browser_exited},
      {kind::render_process_unresponsive, std::nullopt, EngineFault::renderer_unresponsive},
      {kind::frame_render_process_exited, reason::crashed, EngineFault::subframe_renderer_gone},
      {kind::render_process_exited, reason::terminated, EngineFault::renderer_killed},
      {kind::render_process_exited, reason::out_of_memory, EngineFault::renderer_out_of_memory},
      {kind::render_process_exited, reason::crashed, EngineFault::renderer_crashed},
      {kind::render_process_exited, reason::unexpected, EngineFault::renderer_crashed},
      {kind::render_process_exited, reason::launch_failed, EngineFault::renderer_crashed},
      // An older runtime tells no reason: the page is gone all the same.
      {kind::render_process_exited, std::nullopt, EngineFault::renderer_crashed},
      // Utility, sandbox helper, GPU, plugin, unknown: the engine copes.
      {4, std::nullopt, std::nullopt},
      {6, std::nullopt, std::nullopt},
      {9, std::nullopt, std::nullopt},
      {-1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process_failed_fault(c.kind, c.reason), c.fault)
        << "kind " << c.kind << " reason " << c.reason.value_or(-1);
  }
}

}  // namespace
}  // namespace kestrav::win32
