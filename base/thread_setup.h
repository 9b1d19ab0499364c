#pragma once
// What every thread of the program does first.

namespace kestrav {

// Names the calling thread where the system shows thread names. On Windows it also keeps
// 20,480 bytes of the thread's stack for the stack-overflow report: an overflow on a prepared
// thread writes one line naming the thread to the standard error stream, then ends the process
// with the overflow's status. `name` must outlive the thread.
void prepare_current_thread(const char* name);

}  // namespace kestrav
