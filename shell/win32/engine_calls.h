#pragma once
// Calling the engine: waiting for its asynchronous completions, registering its event handlers,
// and taking the strings it allocates.

#include <memory>
#include <string>
#include <utility>

#include "base/windows_text.h"
#include "shell/platform.h"
#include "shell/win32/com_callback.h"
#include "shell/win32/com_ptr.h"
#include "shell/win32/webview2.h"
#include "shell/win32/win32_event_loop.h"

namespace kestrav::win32 {

inline void check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    throw platform::Error(std::string(what) + ": " + hresult_text(result));
  }
}

// One of the engine's asynchronous creations. Shared with the completion handler, which may run
// after the waiting side has given up.
template <typename T>
struct Completion {
  bool done = false;
  HRESULT result = E_FAIL;
  ComPtr<T> value;
};

template <typename T>
auto complete_into(std::shared_ptr<Completion<T>> completion) {
  return [completion](HRESULT result, T* value) {
    completion->done = true;
    completion->result = SUCCEEDED(result) && value == nullptr ? E_POINTER : result;
    completion->value = ComPtr<T>::retain(value);
    return S_OK;
  };
}

// Runs the thread's messages until the creation completes; throws platform::Error when it failed.
template <typename T>
ComPtr<T> await(Win32EventLoop& loop, const Completion<T>& completion, const char* what) {
  loop.pump_until([&] { return completion.done; });
  check(completion.result, what);
  return completion.value;
}

// Registers `function` as the handler (of id `handler_iid`) of the web view's event that `add`
// subscribes to; the registration lasts as long as the web view.
template <const IID& handler_iid, typename Handler, typename Function>
void add_event_handler(ICoreWebView2* web_view,
                       HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*,
                                                                       EventRegistrationToken*),
                       Function&& function, const char* what) {
  EventRegistrationToken token;
  check((web_view->*add)(
            make_callback<Handler, handler_iid>(std::forward<Function>(function)).get(), &token),
        what);
}

// Takes a string the engine allocated.
inline std::string take_text(LPWSTR text) {
  std::string result = text != nullptr ? narrow(text) : std::string();
  CoTaskMemFree(text);
  return result;
}

}  // namespace kestrav::win32
