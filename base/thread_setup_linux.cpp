#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/thread_setup.h"

namespace kestrav {

void prepare_current_thread(const char* name) {
  // The kernel keeps 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
}

// Linux keeps a nice value per thread, named by its thread id.
void lower_current_thread_priority() {
  constexpr int kLowered = 10;
  constexpr int kLowest = 19;
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) {
    setpriority(PRIO_PROCESS, thread, std::min(current + kLowered, kLowest));
  }
}

}  // namespace kestrav
