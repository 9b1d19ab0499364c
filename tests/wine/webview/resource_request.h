#pragma once
// An intercepted request as the engine hands it to WebResourceRequested handlers, and the
// answer the host gives back: the response it makes, put on the arguments, and the deferral it
// completes when it answers later.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/sdk.h"

namespace standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// What the scripted page makes go wrong with a request.
struct RequestFaults {
  bool abandon = false;                  // the page lets go of it once the host defers it
  bool deferral_fails = false;           // GetDeferral fails
  long read_fails_after = -1;            // the content stream fails once this many bytes were read
  bool put_response_fails = false;       // the host's first put_Response fails
  bool response_creation_fails = false;  // the next CreateWebResourceResponse fails
};

// Deferrals taken and completed, per request: the record that none is left open or completed
// twice, written when the controller closes.
void count_deferral_taken(std::uint64_t request);
void count_deferral_completed(std::uint64_t request);
void record_deferrals();

// Whether the environment is to fail its next CreateWebResourceResponse; asking clears it.
void fail_next_response_creation();
bool response_creation_fails();

class RequestHeaders final : public ComObject<UnimplementedICoreWebView2HttpRequestHeaders,
                                              IID_ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;

 private:
  HeaderList headers_;
};

class Request final : public ComObject<UnimplementedICoreWebView2WebResourceRequest,
                                       IID_ICoreWebView2WebResourceRequest> {
 public:
  Request(std::uint64_t id, std::wstring method, std::wstring uri, HeaderList headers,
          std::string body, bool has_body, long read_fails_after = -1)
      : id_(id),
        method_(std::move(method)),
        uri_(std::move(uri)),
        headers_(make_object<RequestHeaders>(std::move(headers))),
        body_(std::move(body)),
        has_body_(has_body),
        read_fails_after_(read_fails_after) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;
  std::uint64_t id() const { return id_; }
  const std::wstring& method() const { return method_; }
  const std::wstring& uri() const { return uri_; }

 private:
  std::uint64_t id_;
  std::wstring method_;
  std::wstring uri_;
  ComPtr<RequestHeaders> headers_;
  std::string body_;
  bool has_body_;
  long read_fails_after_;
};

// Made by the environment's CreateWebResourceResponse; read back when the host puts it.
class Response final : public ComObject<UnimplementedICoreWebView2WebResourceResponse,
                                        IID_ICoreWebView2WebResourceResponse> {
 public:
  Response(ComPtr<IStream> content, int status, std::wstring reason, std::wstring headers)
      : content_(std::move(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  nlohmann::json describe() const;
  int status() const { return status_; }
  std::string reason() const;
  std::vector<std::pair<std::string, std::string>> headers() const;
  std::string body() const;

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring headers_;
};

// How an intercepted request ended, for the page that waits for it; with the host's response
// when it answered.
enum class RequestEnd { answered, not_answered };
using RequestEndHandler = std::function<void(RequestEnd, const Response*)>;

class ResourceRequestedArgs final
    : public ComObject<UnimplementedICoreWebView2WebResourceRequestedEventArgs,
                       IID_ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(std::uint64_t id, ComPtr<Request> request,
                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, RequestFaults faults,
                        RequestEndHandler on_end)
      : id_(id),
        request_(std::move(request)),
        context_(context),
        faults_(faults),
        on_end_(std::move(on_end)) {}
  ~ResourceRequestedArgs() override;

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

  // The handlers have returned: without a deferral the request ends here.
  void handlers_returned();
  HRESULT complete_deferral();

 private:
  void end(RequestEnd how);

  std::uint64_t id_;
  ComPtr<Request> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  RequestFaults faults_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  RequestEndHandler on_end_;
  bool deferred_ = false;
  bool put_failed_ = false;
  bool abandoned_ = false;
  bool ended_ = false;
};

}  // namespace standin
