#include <pthread.h>

#include <string>

#include "base/thread_setup.h"

namespace kestrav {

void prepare_current_thread(const char* name) {
  // The kernel keeps 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
}

}  // namespace kestrav
