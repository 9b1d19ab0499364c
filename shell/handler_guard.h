#pragma once
// Platform callbacks reach the shell through C or system frames, which an exception must not
// cross. Their work runs through guard(): the first failure is held, the loop is told to end, and
// the loop's run() rethrows the failure on the main thread.

#include <exception>
#include <utility>

namespace kestrav::platform {

class HandlerGuard {
 public:
  template <typename Work>
  void guard(Work&& work) noexcept {
    try {
      work();
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // For callbacks that answer the platform: `fallback` is the answer when the work fails.
  template <typename Result, typename Work>
  Result guard(Result fallback, Work&& work) noexcept {
    try {
      return work();
    } catch (...) {
      fail(std::current_exception());
      return fallback;
    }
  }

 protected:
  HandlerGuard() = default;
  ~HandlerGuard() = default;

  bool failed() const noexcept { return failure_ != nullptr; }
  void rethrow_failure() {
    if (failure_) {
      std::rethrow_exception(std::exchange(failure_, nullptr));
    }
  }
  // Main thread, after every failure: ends the loop, and any nested loop the work ran in.
  virtual void end_after_failure() noexcept = 0;

 private:
  void fail(std::exception_ptr failure) noexcept {
    if (!failure_) {
      failure_ = std::move(failure);
    }
    end_after_failure();
  }

  std::exception_ptr failure_;  // main thread only
};

}  // namespace kestrav::platform
