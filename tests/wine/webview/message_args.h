#pragma once
// The arguments of WebMessageReceived: a message the page posted, in its JSON form.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"
#include "tests/wine/webview/transcript.h"

namespace standin {

class MessageArgs final : public ComObject<UnimplementedICoreWebView2WebMessageReceivedEventArgs,
                                           IID_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::string json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    return copy_out(source_, source);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return copy_out(utf16(json_), json);
  }
  // Only a message that is a string has a string form.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    const nlohmann::json value = nlohmann::json::parse(json_, nullptr, false);
    if (!value.is_string()) {
      if (text != nullptr) {
        *text = nullptr;
      }
      return E_INVALIDARG;
    }
    return copy_out(utf16(value.get<std::string>()), text);
  }

 private:
  std::wstring source_;
  std::string json_;
};

}  // namespace standin
