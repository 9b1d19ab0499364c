#pragma once
// What every thread of the program does first.

namespace kestrav {

// Names the calling thread where the system shows thread names. On Windows it also keeps
// 20,480 bytes of the thread's stack for the stack-overflow report: an overflow on a prepared
// thread writes one line naming the thread to the standard error stream, then ends the process
// with the overflow's status. `name` must outlive the thread.
void prepare_current_thread(const char* name);

// Lets the calling thread have a core only when the threads at normal priority leave one: for a
// worker whose jobs are long and may wait, so that on a machine with few cores it does not slow
// the main thread and the engine, which answer everything else. Best effort: where the system
// refuses, the thread keeps its priority.
void lower_current_thread_priority();

}  // namespace kestrav
