#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kestrav {

// Gives the calling (main) thread its name where the system shows thread names apart from the
// process name, and on Windows 20,480 bytes of stack kept for the stack-overflow handler.
void prepare_main_thread();

// Runs `body` on a new thread with this name and stack reservation, and waits for it to end.
// Returns the operating system's error when the thread cannot be created.
std::optional<std::string> run_on_new_thread(const std::string& name, std::size_t stack_reservation,
                                             const std::function<void()>& body);

}  // namespace kestrav
