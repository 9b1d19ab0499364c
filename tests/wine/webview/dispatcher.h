#pragma once
// Work the runtime does "later", as the real one does: completions and page events are posted to
// the thread that made the environment and run from its message loop, never inside the host's
// call.

#include <functional>

namespace standin {

// Creates the message-only window on the calling thread; once per process.
void start_dispatcher();
void post(std::function<void()> task);
// Runs `task` from the message loop once `milliseconds` have passed.
void post_after(unsigned milliseconds, std::function<void()> task);

}  // namespace standin
