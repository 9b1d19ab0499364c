#include "shell/win32/web_resource.h"

#include <shlwapi.h>

#include <cstdio>
#include <utility>

#include "base/api_length.h"
#include "base/windows_text.h"
#include "shell/win32/engine_calls.h"
#include "shell/win32/web_resource_rules.h"

namespace kestrav::win32 {
namespace {

// The next piece of the request's content. A stream missing where the request said it had a
// body is a failure, never an empty body.
Result<std::string> read_piece(IStream* content, bool body_declared) {
  if (content == nullptr) {
    if (body_declared) {
      return Failure{"the request body did not reach the host"};
    }
    return std::string();  // no body
  }
  return http::read_body_piece([content](char* data, std::size_t size) -> Result<std::size_t> {
    ULONG got = 0;
    if (const HRESULT read = content->Read(data, static_cast<ULONG>(size), &got); FAILED(read)) {
      return Failure{hresult_text(read)};
    }
    return std::size_t{got};
  });
}

void report_dropped_request(const char* why, HRESULT result) {
  std::fprintf(stderr, "web resource request dropped: %s: %s\n", why, hresult_text(result).c_str());
}

// Sets the answer of an intercepted request.
HRESULT put_response(ICoreWebView2Environment* environment,
                     ICoreWebView2WebResourceRequestedEventArgs* args, http::Response response) {
  if (!api_length(response.body.size())) {
    response = http::text_response(500, "the response body is 2 GiB or larger and cannot be sent");
  }
  ComPtr<IStream> content =
      ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                               static_cast<UINT>(response.body.size())));
  if (!content) {
    return E_OUTOFMEMORY;
  }
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  HRESULT result = environment->CreateWebResourceResponse(
      content.get(), response.status, widen(reason_phrase(response.status)).c_str(),
      widen(response_header_block(response.headers)).c_str(), answer.put());
  if (SUCCEEDED(result)) {
    result = args->put_Response(answer.get());
  }
  return result;
}

// A request the host holds for its answer. Its deferral is completed exactly once, with the answer
// or else a plain 500: a request completed without a response would go on to the network, invoke
// key and all, and one left open stays pending in the engine.
class DeferredResponse : public platform::ResponseSink {
 public:
  DeferredResponse(ComPtr<ICoreWebView2Environment> environment,
                   ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                   ComPtr<ICoreWebView2Deferral> deferral)
      : environment_(std::move(environment)),
        args_(std::move(args)),
        deferral_(std::move(deferral)) {}

  void send(http::Response response) override {
    if (const HRESULT put = put_response(environment_.get(), args_.get(), std::move(response));
        FAILED(put)) {
      report_dropped_request("cannot answer it", put);
      if (const HRESULT plain = put_response(
              environment_.get(), args_.get(),
              platform::plain_failure("the answer cannot be sent: " + hresult_text(put)));
          FAILED(plain)) {
        report_dropped_request("cannot answer it with a failure either", plain);
      }
    }
    if (const HRESULT completed = deferral_->Complete(); FAILED(completed)) {
      report_dropped_request("cannot complete it", completed);
    }
  }

 private:
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;
  ComPtr<ICoreWebView2Deferral> deferral_;
};

}  // namespace

http::Request read_web_resource_request(ICoreWebView2WebResourceRequest* request, std::string uri) {
  http::Request result;
  result.uri = std::move(uri);
  LPWSTR method = nullptr;
  request->get_Method(&method);
  result.method = take_text(method);

  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (SUCCEEDED(request->get_Headers(headers.put())) && headers &&
      SUCCEEDED(headers->GetIterator(iterator.put())) && iterator) {
    BOOL has_current = FALSE;
    iterator->get_HasCurrentHeader(&has_current);
    while (has_current) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value))) {
        std::string header_name = take_text(name);
        result.headers.append(std::move(header_name), take_text(value));
      }
      if (FAILED(iterator->MoveNext(&has_current))) {
        break;
      }
    }
  }

  // Read only when a handler asks, and only on this thread: a request refused on its headers
  // never reads its body.
  result.read_body = [held = ComPtr<ICoreWebView2WebResourceRequest>::retain(request),
                      content = ComPtr<IStream>(), asked = false,
                      declared = body_declared(result.headers)]() mutable {
    if (!asked) {
      asked = true;
      if (FAILED(held->get_Content(content.put()))) {
        content.reset();
      }
    }
    return read_piece(content.get(), declared);
  };
  return result;
}

std::unique_ptr<platform::ResponseSink> hold_for_answer(
    ComPtr<ICoreWebView2Environment> environment,
    ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2Deferral> deferral;
  if (const HRESULT deferred = args->GetDeferral(deferral.put()); FAILED(deferred)) {
    // Answered here and now: a request left as it is would go on to the network, invoke key
    // and all.
    if (const HRESULT answered =
            put_response(environment.get(), args,
                         platform::plain_failure("the request cannot be held for its answer: " +
                                                 hresult_text(deferred)));
        FAILED(answered)) {
      report_dropped_request("cannot answer it", answered);
    }
    return nullptr;
  }
  return std::make_unique<DeferredResponse>(
      std::move(environment), ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args),
      std::move(deferral));
}

}  // namespace kestrav::win32
