#pragma once
// One visitor out of several lambdas, for std::visit.

namespace kestrav {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace kestrav
