#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kestrav {

// Prepares the calling (main) thread as every other thread of the program (base/thread_setup.h),
// with the name "main" where the system shows thread names apart from the process name.
void prepare_main_thread();

// Runs `body` on a new thread with this name and stack reservation, and waits for it to end.
// Returns the operating system's error when the thread cannot be created.
std::optional<std::string> run_on_new_thread(const std::string& name, std::size_t stack_reservation,
                                             const std::function<void()>& body);

}  // namespace kestrav
