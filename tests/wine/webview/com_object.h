#pragma once
// IUnknown for the stand-in's objects: one interface chain per object, answered for each of the
// listed interface ids.

#include <objbase.h>

#include "shell/win32/com_object.h"
#include "shell/win32/com_ptr.h"

namespace standin {

using kestrav::win32::ComPtr;
using kestrav::win32::make_object;

template <typename Interface, const IID&... iids>
using ComObject = kestrav::win32::ComObject<kestrav::win32::Implements<Interface, iids...>>;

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
