#pragma once
// Carries one invoke result back to the page. Move-only and called at most once; dropping it
// uncalled is allowed and sends the page nothing.

#include <functional>
#include <utility>

#include "bridge/invoke.h"

namespace kestrav::bridge {

class Responder {
 public:
  using Deliver = std::function<void(InvokeResult)>;

  Responder() = default;
  explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
  Responder(Responder&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept {
    deliver_ = std::exchange(other.deliver_, nullptr);
    return *this;
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Consumes the responder: a second call, or a call on an empty one, does nothing.
  void respond(InvokeResult result) {
    if (auto deliver = std::exchange(deliver_, nullptr)) {
      deliver(std::move(result));
    }
  }

  explicit operator bool() const { return static_cast<bool>(deliver_); }

 private:
  Deliver deliver_;
};

}  // namespace kestrav::bridge
