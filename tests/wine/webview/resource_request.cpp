#include "tests/wine/webview/resource_request.h"

#include <shlwapi.h>

#include <algorithm>
#include <map>
#include <utility>

#include "tests/wine/webview/transcript.h"

namespace standin {
namespace {

// Header names compare without regard to case, as HTTP's do.
bool same_name(const std::wstring& a, LPCWSTR b) {
  return b != nullptr && _wcsicmp(a.c_str(), b) == 0;
}

class HeaderIterator final
    : public ComObject<UnimplementedICoreWebView2HttpHeadersCollectionIterator,
                       IID_ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (position_ >= headers_.size()) {
      return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    }
    if (HRESULT result = copy_out(headers_[position_].first, name); FAILED(result)) {
      return result;
    }
    return copy_out(headers_[position_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override {
    if (has_current == nullptr) {
      return E_POINTER;
    }
    *has_current = position_ < headers_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
    if (has_next == nullptr) {
      return E_POINTER;
    }
    if (position_ < headers_.size()) {
      ++position_;
    }
    *has_next = position_ < headers_.size();
    return S_OK;
  }

 private:
  HeaderList headers_;
  std::size_t position_ = 0;
};

// The content stream of a request's body; every read the host makes is recorded. With
// `fails_after` of 0 or more, a read fails once that many bytes have been read.
class ContentStream final : public ComObject<IStream, IID_IStream, IID_ISequentialStream> {
 public:
  ContentStream(std::uint64_t id, const std::string& body, long fails_after)
      : id_(id),
        bytes_(ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                                        static_cast<UINT>(body.size())))),
        fails_after_(fails_after) {}
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (fails_after_ >= 0 && given_ >= static_cast<unsigned long>(fails_after_)) {
      if (read != nullptr) {
        *read = 0;
      }
      record({{"event", "content read failed"}, {"id", id_}, {"after", given_}});
      return E_FAIL;
    }
    if (fails_after_ >= 0) {
      size = std::min<ULONG>(size, static_cast<ULONG>(fails_after_) - given_);
    }
    ULONG got = 0;
    const HRESULT result = bytes_->Read(buffer, size, &got);
    given_ += got;
    if (read != nullptr) {
      *read = got;
    }
    record({{"event", "content read"}, {"id", id_}, {"asked", size}, {"got", got}});
    return result;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override {
    return bytes_->Seek(move, origin, position);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    return bytes_->Stat(stat, flags);
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::uint64_t id_;
  ComPtr<IStream> bytes_;
  long fails_after_;
  unsigned long given_ = 0;
};

struct DeferralCount {
  int taken = 0;
  int completed = 0;
};

std::map<std::uint64_t, DeferralCount>& deferral_counts() {
  static std::map<std::uint64_t, DeferralCount> counts;
  return counts;
}

bool fail_response_creation = false;

std::string read_all(IStream* stream) {
  std::string bytes;
  if (stream == nullptr) {
    return bytes;
  }
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char chunk[8192];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

}  // namespace

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  for (const auto& [header, text] : headers_) {
    if (same_name(header, name)) {
      return copy_out(text, value);
    }
  }
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* contains) {
  if (contains == nullptr) {
    return E_POINTER;
  }
  *contains = FALSE;
  for (const auto& entry : headers_) {
    *contains = *contains || same_name(entry.first, name);
  }
  return S_OK;
}

HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
  return hand_out(make_object<HeaderIterator>(headers_), out);
}

HRESULT Request::get_Uri(LPWSTR* uri) {
  return copy_out(uri_, uri);
}

HRESULT Request::get_Method(LPWSTR* method) {
  return copy_out(method_, method);
}

// A request without a body has no content stream.
HRESULT Request::get_Content(IStream** content) {
  if (content == nullptr) {
    return E_POINTER;
  }
  *content = nullptr;
  return has_body_ ? hand_out(make_object<ContentStream>(id_, body_, read_fails_after_), content)
                   : S_OK;
}

HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  return hand_out(headers_, headers);
}

HRESULT Response::get_StatusCode(int* status) {
  if (status == nullptr) {
    return E_POINTER;
  }
  *status = status_;
  return S_OK;
}

std::string Response::reason() const {
  return utf8(reason_.c_str());
}

// The header block is "Name: value" lines separated by CR LF.
std::vector<std::pair<std::string, std::string>> Response::headers() const {
  std::vector<std::pair<std::string, std::string>> headers;
  const std::string block = utf8(headers_.c_str());
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find("\r\n", start);
    if (end == std::string::npos) {
      end = block.size();
    }
    const std::string line = block.substr(start, end - start);
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) {
      headers.emplace_back(line, "");
    } else {
      headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    start = end + 2;
  }
  return headers;
}

std::string Response::body() const {
  return read_all(content_.get());
}

nlohmann::json Response::describe() const {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : this->headers()) {
    headers.push_back({name, value});
  }
  const std::string content = body();
  return {{"status", status_},
          {"reason", reason()},
          {"headers", headers},
          {"body", content},
          {"body_size", content.size()}};
}

void count_deferral_taken(std::uint64_t request) {
  ++deferral_counts()[request].taken;
}

void count_deferral_completed(std::uint64_t request) {
  ++deferral_counts()[request].completed;
}

void record_deferrals() {
  nlohmann::json open = nlohmann::json::array();
  nlohmann::json twice = nlohmann::json::array();
  for (const auto& [request, count] : deferral_counts()) {
    if (count.completed < count.taken) {
      open.push_back(request);
    } else if (count.completed > count.taken) {
      twice.push_back(request);
    }
  }
  record({{"event", "deferrals"},
          {"taken", deferral_counts().size()},
          {"open", open},
          {"completed_twice", twice}});
}

void fail_next_response_creation() {
  fail_response_creation = true;
}

bool response_creation_fails() {
  return std::exchange(fail_response_creation, false);
}

ResourceRequestedArgs::~ResourceRequestedArgs() {
  record({{"event", "request released"}, {"id", id_}});
}

HRESULT ResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  return hand_out(request_, request);
}

HRESULT ResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  return hand_out(response_, response);
}

HRESULT ResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  if (response == nullptr) {
    return E_POINTER;
  }
  if (faults_.put_response_fails && !put_failed_) {
    put_failed_ = true;
    record({{"call", "put_Response"}, {"id", id_}, {"result", "failed"}});
    return E_FAIL;
  }
  // Only the environment makes responses, so this is one of ours.
  nlohmann::json entry = static_cast<Response*>(response)->describe();
  entry["call"] = "put_Response";
  entry["id"] = id_;
  if (ended_) {
    // The request has ended (its deferral completed, or its handlers returned without one): the
    // page never sees this answer.
    entry["late"] = true;
    record(std::move(entry));
    return S_OK;
  }
  response_ = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
  record(std::move(entry));
  return S_OK;
}

HRESULT ResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  class Deferral final
      : public standin::ComObject<UnimplementedICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
   public:
    explicit Deferral(ComPtr<ResourceRequestedArgs> args) : args_(std::move(args)) {}
    HRESULT STDMETHODCALLTYPE Complete() override { return args_->complete_deferral(); }

   private:
    ComPtr<ResourceRequestedArgs> args_;
  };
  if (ended_) {
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  if (faults_.deferral_fails) {
    record({{"call", "GetDeferral"}, {"id", id_}, {"result", "failed"}});
    return E_FAIL;
  }
  deferred_ = true;
  count_deferral_taken(id_);
  auto self = ComPtr<ResourceRequestedArgs>::retain(this);
  record({{"call", "GetDeferral"}, {"id", id_}});
  if (faults_.abandon) {
    // The page goes away: the request ends without an answer.
    abandoned_ = true;
    record({{"event", "request abandoned"}, {"id", id_}});
    end(RequestEnd::not_answered);
  }
  return hand_out(make_object<Deferral>(std::move(self)), deferral);
}

HRESULT ResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (context == nullptr) {
    return E_POINTER;
  }
  *context = context_;
  return S_OK;
}

void ResourceRequestedArgs::handlers_returned() {
  if (!deferred_) {
    end(response_ ? RequestEnd::answered : RequestEnd::not_answered);
  }
}

HRESULT ResourceRequestedArgs::complete_deferral() {
  count_deferral_completed(id_);
  // Assumed: once the page has let go of the request, completing it fails.
  const HRESULT result =
      abandoned_ ? E_ABORT : (ended_ ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK);
  record({{"call", "Deferral.Complete"}, {"id", id_}, {"result", static_cast<long>(result)}});
  if (SUCCEEDED(result)) {
    end(response_ ? RequestEnd::answered : RequestEnd::not_answered);
  }
  return result;
}

void ResourceRequestedArgs::end(RequestEnd how) {
  ended_ = true;
  if (on_end_) {
    auto on_end = std::move(on_end_);
    on_end(how,
           how == RequestEnd::answered ? static_cast<const Response*>(response_.get()) : nullptr);
  }
}

}  // namespace standin
