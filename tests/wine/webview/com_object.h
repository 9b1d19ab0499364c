#pragma once
// IUnknown for the stand-in's objects: one interface chain per object, answered for each of the
// listed interface ids.

#include <objbase.h>

#include <atomic>
#include <utility>

#include "shell/win32/com_ptr.h"

namespace standin {

using kestrav::win32::ComPtr;

template <typename Interface, const IID&... iids>
class ComObject : public Interface {
 public:
  virtual ~ComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !(IsEqualIID(iid, iids) || ...)) {
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }

 private:
  std::atomic<ULONG> references_{1};
};

template <typename T, typename... Args>
ComPtr<T> make_object(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Hands an interface out through an out-parameter, with the reference the caller then owns.
template <typename T, typename U>
HRESULT hand_out(const ComPtr<T>& object, U** out) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = object.get();
  if (*out != nullptr) {
    (*out)->AddRef();
  }
  return S_OK;
}

}  // namespace standin
