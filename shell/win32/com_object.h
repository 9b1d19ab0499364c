#pragma once
// IUnknown for the program's own COM objects: a reference count, and QueryInterface answering for
// each interface the object implements.

#include <objbase.h>

#include <atomic>
#include <utility>

#include "shell/win32/com_ptr.h"

namespace kestrav::win32 {

// An interface an object implements, and the ids it answers to: its own, and those of the
// interfaces it extends (IUnknown aside).
template <typename Interface, const IID&... iids>
struct Implements {
  using Type = Interface;
  static bool answers(REFIID iid) { return (IsEqualIID(iid, iids) || ...); }
};

// The base of an object implementing every listed `Implements`; IUnknown is the first one's. The
// object is made with one reference, which its maker owns.
template <typename First, typename... Rest>
class ComObject : public First::Type, public Rest::Type... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = IsEqualIID(iid, IID_IUnknown) ? static_cast<typename First::Type*>(this)
                                            : find<First, Rest...>(iid);
    if (*object == nullptr) {
      return E_NOINTERFACE;
    }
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
  template <typename Candidate, typename... Others>
  void* find(REFIID iid) {
    if (Candidate::answers(iid)) {
      return static_cast<typename Candidate::Type*>(this);
    }
    if constexpr (sizeof...(Others) > 0) {
      return find<Others...>(iid);
    } else {
      return nullptr;
    }
  }

  std::atomic<ULONG> references_{1};
};

// A new object, owned by the pointer returned.
template <typename T, typename... Args>
ComPtr<T> make_object(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace kestrav::win32
