#pragma once
// COM objects for the engine's one-method handler interfaces (completion and event handlers),
// made from a C++ callable.

#include <objbase.h>

#include <atomic>
#include <functional>
#include <utility>

#include "shell/win32/com_ptr.h"

namespace kestrav::win32 {

namespace detail {
template <typename Method>
struct InvokeSignature;
template <typename Class, typename... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Class::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
};

template <typename Interface, typename Function>
class Callback;

template <typename Interface, typename... Args>
class Callback<Interface, std::function<HRESULT(Args...)>> final : public Interface {
 public:
  Callback(const IID& iid, std::function<HRESULT(Args...)> function)
      : iid_(iid), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, iid_) || IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  const IID& iid_;
  std::function<HRESULT(Args...)> function_;
  std::atomic<ULONG> references_{1};
};
}  // namespace detail

// A handler object implementing `Interface` (whose id is `iid`) by calling `function` from its
// Invoke. The function must not throw: it runs inside the engine's call.
template <typename Interface, typename Function>
ComPtr<Interface> make_callback(const IID& iid, Function&& function) {
  using Signature = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Function;
  return ComPtr<Interface>::adopt(
      new detail::Callback<Interface, Signature>(iid, Signature(std::forward<Function>(function))));
}

}  // namespace kestrav::win32
