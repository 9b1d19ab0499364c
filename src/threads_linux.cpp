/*
 * Runs a body on a new POSIX thread with a chosen stack size and waits for it, so the call blocks
 * until the body ends.
 */
#include <pthread.h>

#include <cstring>

#include "base/thread_setup.h"
#include "src/threads.h"

namespace kestrav {

namespace {

// Borrows the caller's objects; the join keeps them alive while the thread uses them.
struct ThreadStart {
  const std::string* name;
  const std::function<void()>* body;
};

void* thread_main(void* arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  prepare_current_thread(start->name->c_str());
  (*start->body)();
  return nullptr;
}

std::string os_error(int code) {
  // Error 11, for instance, reads "Resource temporarily unavailable (os error 11)".
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

// The main thread's kernel name is the process name that tools such as ps show, so it stays.
void prepare_main_thread() {}

std::optional<std::string> run_on_new_thread(const std::string& name, std::size_t stack_reservation,
                                             const std::function<void()>& body) {
  pthread_attr_t attr;
  // The pthread calls return their error code instead of setting errno, so the first failure is
  // kept and skips the later steps.
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attr, stack_reservation);
  }
  ThreadStart start{&name, &body};
  pthread_t thread;
  if (error == 0) {
    error = pthread_create(&thread, &attr, thread_main, &start);
  }
  pthread_attr_destroy(&attr);
  if (error != 0) {
    return os_error(error);
  }
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace kestrav
