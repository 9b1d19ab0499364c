#pragma once
// COM objects for the engine's one-method handler interfaces (completion and event handlers),
// made from a C++ callable.

#include <objbase.h>

#include <functional>
#include <utility>

#include "shell/win32/com_object.h"
#include "shell/win32/com_ptr.h"

namespace kestrav::win32 {

namespace detail {
template <typename Method>
struct InvokeSignature;
template <typename Class, typename... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Class::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
};

template <typename Interface, const IID& iid, typename Function>
class Callback;

template <typename Interface, const IID& iid, typename... Args>
class Callback<Interface, iid, std::function<HRESULT(Args...)>> final
    : public ComObject<Implements<Interface, iid>> {
 public:
  explicit Callback(std::function<HRESULT(Args...)> function) : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  std::function<HRESULT(Args...)> function_;
};
}  // namespace detail

// A handler object implementing `Interface` (whose id is `iid`) by calling `function` from its
// Invoke. The function must not throw: it runs inside the engine's call.
template <typename Interface, const IID& iid, typename Function>
ComPtr<Interface> make_callback(Function&& function) {
  using Signature = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Function;
  return ComPtr<Interface>::adopt(
      new detail::Callback<Interface, iid, Signature>(Signature(std::forward<Function>(function))));
}

}  // namespace kestrav::win32
