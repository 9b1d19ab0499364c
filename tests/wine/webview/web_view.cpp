#include "tests/wine/webview/web_view.h"

#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/engine_drop_target.h"
#include "tests/wine/webview/message_args.h"
#include "tests/wine/webview/navigation_args.h"
#include "tests/wine/webview/new_window_args.h"
#include "tests/wine/webview/resource_request.h"
#include "tests/wine/webview/runtime_mode.h"
#include "tests/wine/webview/settings.h"
#include "tests/wine/webview/transcript.h"

namespace standin {
namespace {

double now_us() {
  LARGE_INTEGER frequency{}, counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

WebView::WebView(HWND parent, const EngineFactory& make_engine)
    : parent_(parent), top_window_(GetAncestor(parent, GA_ROOT)), engine_(make_engine(*this)) {}

WebView::~WebView() {
  if (content_window_ != nullptr && IsWindow(content_window_)) {
    SetWindowLongPtrW(content_window_, GWLP_USERDATA, 0);
  }
}

HRESULT WebView::QueryInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_ICoreWebView2_22) && runtime_mode("without-source-kinds")) {
    if (object != nullptr) {
      *object = nullptr;
    }
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, object);
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  if (closed_) {
    return kClosed;
  }
  return hand_out(make_object<Settings>(ComPtr<WebView>::retain(this)), settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
  if (closed_) {
    return kClosed;
  }
  return copy_out(source_, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  if (closed_) {
    return kClosed;
  }
  if (uri == nullptr) {
    return E_INVALIDARG;
  }
  record({{"call", "Navigate"}, {"uri", utf8(uri)}, {"process_age_ms", process_age_ms()}});
  engine_->navigate(uri);
  return S_OK;
}

void WebView::load(std::wstring target, std::function<void()> done) {
  // Documented order: NavigationStarting, then (if not cancelled) ContentLoading once the new
  // document is committed, then NavigationCompleted, each from the message loop. A cancelled
  // navigation completes too, and the current document stays.
  later([this, target, done = std::move(done)] {
    if (!navigation_starting(target)) {
      later([this] {
        navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      });
      return;
    }
    later([this, target, done] {
      content_loading(target);
      later([this, done] {
        navigation_completed(true);
        done();
      });
    });
  });
}

bool WebView::navigation_starting(const std::wstring& uri, bool redirected) {
  make_content_window();
  // A redirect is the same navigation: its id stays.
  if (!redirected) {
    navigation_id_ += 1;
  }
  auto args = make_object<NavigationStartingArgs>(uri, navigation_id_, redirected);
  for (const auto& handler : navigation_starting_) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "NavigationStarting"},
          {"uri", utf8(uri.c_str())},
          {"navigation_id", navigation_id_},
          {"redirected", redirected},
          {"cancelled", args->cancelled()},
          {"process_age_ms", process_age_ms()}});
  return !args->cancelled();
}

void WebView::content_loading(const std::wstring& uri) {
  source_ = uri;
  auto loading = make_object<ContentLoadingArgs>();
  for (const auto& handler : content_loading_) {
    handler->Invoke(this, loading.get());
  }
  record({{"event", "ContentLoading"}, {"uri", utf8(source_.c_str())}});
}

void WebView::navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  auto args = make_object<NavigationCompletedArgs>(success, status, navigation_id_);
  for (const auto& handler : navigation_completed_) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "NavigationCompleted"},
          {"uri", utf8(source_.c_str())},
          {"navigation_id", navigation_id_},
          {"success", success},
          {"web_error_status", status},
          {"process_age_ms", process_age_ms()}});
}

void WebView::later(std::function<void()> task) {
  post([self = ComPtr<WebView>::retain(this), task = std::move(task)] { task(); });
}

// The engine's window for the page's content appears with the first navigation, inside the
// host's window, and takes drops with a drop target of the engine's own.
void WebView::make_content_window() {
  if (content_window_ != nullptr || closed_) {
    return;
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = content_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"Stand-in WebView2 content";
  RegisterClassW(&window_class);
  RECT client{};
  GetClientRect(parent_, &client);
  content_window_ = CreateWindowExW(
      0, window_class.lpszClassName, L"", WS_CHILD | (visible_ ? WS_VISIBLE : 0), 0, 0,
      client.right, client.bottom, parent_, nullptr, window_class.hInstance, nullptr);
  SetWindowLongPtrW(content_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  const HRESULT registered = RegisterDragDrop(content_window_, engine_drop_target());
  record({{"event", "content window made"},
          {"window", hex_window(content_window_)},
          {"engine_drop_target", static_cast<long>(registered)}});
}

void WebView::record_drop_targets() {
  // OLE keeps a window's registered drop target in this window property.
  nlohmann::json windows = nlohmann::json::array();
  for (HWND window : {parent_, content_window_}) {
    auto* target = static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
    windows.push_back({{"window", hex_window(window)},
                       {"class", class_of(window)},
                       {"drop_target", target == nullptr                ? "none"
                                       : target == engine_drop_target() ? "engine"
                                                                        : "other"}});
  }
  record({{"event", "drop targets"}, {"windows", windows}});
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (closed_) {
    return kClosed;
  }
  if (script == nullptr) {
    return E_INVALIDARG;
  }
  scripts_.push_back(utf8(script));
  record({{"call", "AddScriptToExecuteOnDocumentCreated"}, {"script", scripts_.back()}});
  ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held;
  if (handler != nullptr) {
    held =
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
  }
  engine_->add_script(scripts_.back(), [held](const std::string& id) {
    if (held) {
      held->Invoke(S_OK, utf16(id).c_str());
    }
  });
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script,
                               ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (closed_) {
    return kClosed;
  }
  if (script == nullptr) {
    return E_INVALIDARG;
  }
  const std::string text = utf8(script);
  record({{"call", "ExecuteScript"}, {"script", text}});
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> held;
  if (handler != nullptr) {
    held = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
  }
  engine_->execute_script(text, [held](const std::string& json) {
    if (held) {
      held->Invoke(S_OK, utf16(json).c_str());
    }
  });
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (closed_) {
    return kClosed;
  }
  record({{"call", "AddWebResourceRequestedFilter"},
          {"uri", utf8(uri)},
          {"context", static_cast<int>(context)}});
  engine_->add_filter(
      {utf8(uri), context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, true});
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) {
  if (closed_) {
    return kClosed;
  }
  if (uri == nullptr || sources == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE) {
    return E_INVALIDARG;
  }
  record({{"call", "AddWebResourceRequestedFilterWithRequestSourceKinds"},
          {"uri", utf8(uri)},
          {"context", static_cast<int>(context)},
          {"source_kinds", static_cast<unsigned>(sources)}});
  engine_->add_filter({utf8(uri), context, sources, false});
  return S_OK;
}

template <typename Handler>
HRESULT WebView::add(std::vector<ComPtr<Handler>>& list, Handler* handler,
                     EventRegistrationToken* token, const char* event) {
  if (closed_) {
    return kClosed;
  }
  if (handler == nullptr || token == nullptr) {
    return E_POINTER;
  }
  list.push_back(ComPtr<Handler>::retain(handler));
  token->value = next_token_++;
  record({{"call", std::string("add_") + event}});
  return S_OK;
}

HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
  return add(navigation_starting_, handler, token, "NavigationStarting");
}
HRESULT WebView::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                    EventRegistrationToken* token) {
  return add(content_loading_, handler, token, "ContentLoading");
}
HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
  return add(navigation_completed_, handler, token, "NavigationCompleted");
}
HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
  return add(new_window_, handler, token, "NewWindowRequested");
}
HRESULT WebView::add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  return add(close_requested_, handler, token, "WindowCloseRequested");
}
HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  return add(resource_requested_, handler, token, "WebResourceRequested");
}
HRESULT WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                   EventRegistrationToken* token) {
  return add(process_failed_, handler, token, "ProcessFailed");
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
  return add(message_received_, handler, token, "WebMessageReceived");
}

void WebView::close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  engine_->close();
  // A closed web view lets go of the host's handlers.
  navigation_starting_.clear();
  content_loading_.clear();
  navigation_completed_.clear();
  new_window_.clear();
  close_requested_.clear();
  resource_requested_.clear();
  message_received_.clear();
  process_failed_.clear();
}

void WebView::set_bounds(const RECT& bounds) {
  if (content_window_ != nullptr) {
    MoveWindow(content_window_, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
  }
  engine_->set_bounds(bounds);
}

LRESULT CALLBACK WebView::content_procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint_info{};
    HDC dc = BeginPaint(window, &paint_info);
    if (auto* view = reinterpret_cast<WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      view->paint(dc);
    }
    EndPaint(window, &paint_info);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void WebView::paint(HDC dc) {
  RECT client{};
  GetClientRect(content_window_, &client);
  if (frame_.empty()) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  BITMAPINFO bitmap{};
  bitmap.bmiHeader.biSize = sizeof bitmap.bmiHeader;
  bitmap.bmiHeader.biWidth = frame_width_;
  bitmap.bmiHeader.biHeight = -frame_height_;  // top-down rows
  bitmap.bmiHeader.biPlanes = 1;
  bitmap.bmiHeader.biBitCount = 32;
  bitmap.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, frame_width_, frame_height_,
                frame_.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY);
}

void WebView::show_frame(int width, int height, std::vector<std::uint8_t> bgra) {
  frame_width_ = width;
  frame_height_ = height;
  frame_ = std::move(bgra);
  if (content_window_ != nullptr) {
    InvalidateRect(content_window_, nullptr, FALSE);
  }
}

// The runtime shows and hides its content window; the page itself is not told.
void WebView::set_visible(bool visible) {
  visible_ = visible;
  if (content_window_ != nullptr) {
    ShowWindow(content_window_, visible ? SW_SHOWNA : SW_HIDE);
  }
}

void WebView::resource_requested(ComPtr<Request> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                 RequestFaults faults, RequestEndHandler on_end) {
  const std::uint64_t id = request->id();
  const double started = now_us();
  auto args = make_object<ResourceRequestedArgs>(
      id, request, context, faults,
      [id, started, on_end = std::move(on_end)](RequestEnd how, const Response* response) {
        record({{"event", "request ended"},
                {"id", id},
                {"answered", how == RequestEnd::answered},
                {"answer_us", now_us() - started}});
        on_end(how, response);
      });
  record({{"event", "WebResourceRequested"},
          {"id", id},
          {"method", utf8(request->method().c_str())},
          {"uri", utf8(request->uri().c_str())}});
  for (const auto& handler : resource_requested_) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "handlers returned"}, {"id", id}});
  args->handlers_returned();
}

// One count for the process: the deferrals are counted by request, also across a web view the
// host makes anew.
std::uint64_t WebView::next_request_id() {
  static std::uint64_t next = 0;
  return next++;
}

void WebView::request(const std::string& method, const std::string& uri,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      const std::string* body, RequestFaults faults, std::function<void()> done) {
  HeaderList list;
  for (const auto& [name, value] : headers) {
    list.emplace_back(utf16(name), utf16(value));
  }
  auto request = make_object<Request>(next_request_id(), utf16(method), utf16(uri), std::move(list),
                                      body != nullptr ? *body : std::string(), body != nullptr,
                                      faults.read_fails_after);
  resource_requested(std::move(request), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, faults,
                     [done = std::move(done)](RequestEnd, const Response*) { done(); });
}

void WebView::post_message(const std::string& text) {
  message_received(source_, nlohmann::json(text).dump());
}

void WebView::message_received(const std::wstring& source, const std::string& json) {
  auto args = make_object<MessageArgs>(source, json);
  for (const auto& handler : message_received_) {
    handler->Invoke(this, args.get());
  }
}

bool WebView::new_window_requested(const std::string& uri) {
  auto args = make_object<NewWindowArgs>(utf16(uri));
  for (const auto& handler : new_window_) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "NewWindowRequested"},
          {"uri", uri},
          {"handled", args->handled()},
          {"new_window_set", args->new_window_set()}});
  return args->handled() && !args->new_window_set();
}

void WebView::close_requested() {
  // The event carries no arguments object.
  auto handlers = close_requested_;
  for (const auto& handler : handlers) {
    handler->Invoke(this, nullptr);
  }
  record({{"event", "WindowCloseRequested"}});
}

void WebView::move_top_window() {
  RECT outer{};
  GetWindowRect(top_window_, &outer);
  record({{"event", "user moves the window"}});
  SetWindowPos(top_window_, nullptr, outer.left + 40, outer.top + 30, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WebView::close_top_window() {
  int children = 0;
  for (HWND child = GetWindow(top_window_, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    ++children;
  }
  record({{"event", "user closes the window"},
          {"window", hex_window(top_window_)},
          {"exists", IsWindow(top_window_) != FALSE},
          {"child_windows", children}});
  PostMessageW(top_window_, WM_CLOSE, 0, 0);
}

}  // namespace standin
