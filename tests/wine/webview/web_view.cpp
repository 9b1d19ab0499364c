#include "tests/wine/webview/web_view.h"

#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/resource_request.h"
#include "tests/wine/webview/transcript.h"

namespace standin {
namespace {

// A call on a web view whose controller has been closed.
const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Records every value the host puts and hands it to the engine; reading them back is not asked
// for.
class Settings final
    : public ComObject<UnimplementedICoreWebView2Settings9, IID_ICoreWebView2Settings,
                       IID_ICoreWebView2Settings2, IID_ICoreWebView2Settings3,
                       IID_ICoreWebView2Settings4, IID_ICoreWebView2Settings5,
                       IID_ICoreWebView2Settings6, IID_ICoreWebView2Settings7,
                       IID_ICoreWebView2Settings8, IID_ICoreWebView2Settings9> {
 public:
  explicit Settings(ComPtr<WebView> view) : view_(std::move(view)) {}
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override {
    return put("IsScriptEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
    return put("IsStatusBarEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put("AreDefaultContextMenusEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    return put("AreDevToolsEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
    return put("IsZoomControlEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    return put("UserAgent", utf8(value));
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put("AreBrowserAcceleratorKeysEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override {
    return put("IsPinchZoomEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override {
    return put("IsSwipeNavigationEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) override {
    return put("IsNonClientRegionSupportEnabled", value);
  }

 private:
  HRESULT put(const char* name, BOOL value) { return put(name, nlohmann::json(value != FALSE)); }
  HRESULT put(const char* name, nlohmann::json value) {
    record({{"call", "settings"}, {"name", name}, {"value", value}});
    view_->engine().apply_setting(name, value);
    return S_OK;
  }
  ComPtr<WebView> view_;
};

class NavigationStartingArgs final
    : public ComObject<UnimplementedICoreWebView2NavigationStartingEventArgs,
                       IID_ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 id) : uri_(std::move(uri)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return no(value); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override { return no(value); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    if (cancel == nullptr) {
      return E_POINTER;
    }
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) {
      return E_POINTER;
    }
    *id = id_;
    return S_OK;
  }
  bool cancelled() const { return cancel_ != FALSE; }

 private:
  static HRESULT no(BOOL* value) {
    if (value == nullptr) {
      return E_POINTER;
    }
    *value = FALSE;
    return S_OK;
  }
  std::wstring uri_;
  UINT64 id_;
  BOOL cancel_ = FALSE;
};

class ContentLoadingArgs final : public ComObject<UnimplementedICoreWebView2ContentLoadingEventArgs,
                                                  IID_ICoreWebView2ContentLoadingEventArgs> {};

class NavigationCompletedArgs final
    : public ComObject<UnimplementedICoreWebView2NavigationCompletedEventArgs,
                       IID_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, UINT64 id) : success_(success), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    if (success == nullptr) {
      return E_POINTER;
    }
    *success = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) {
      return E_POINTER;
    }
    *id = id_;
    return S_OK;
  }

 private:
  bool success_;
  UINT64 id_;
};

class NewWindowArgs final : public ComObject<UnimplementedICoreWebView2NewWindowRequestedEventArgs,
                                             IID_ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    new_window_set_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (handled == nullptr) {
      return E_POINTER;
    }
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (value == nullptr) {
      return E_POINTER;
    }
    *value = TRUE;
    return S_OK;
  }
  bool handled() const { return handled_ != FALSE; }
  bool new_window_set() const { return new_window_set_; }

 private:
  std::wstring uri_;
  BOOL handled_ = FALSE;
  bool new_window_set_ = false;
};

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

// What the engine's own drop handling would be; it takes nothing.
class EngineDropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return refuse(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    return refuse(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return refuse(effect);
  }

 private:
  static HRESULT refuse(DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
};

IDropTarget* engine_drop_target() {
  static IDropTarget* const target = new EngineDropTarget();  // for the life of the process
  return target;
}

double now_us() {
  LARGE_INTEGER frequency{}, counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

std::string hex_window(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(window));
  return text;
}

std::string class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return utf8(name);
}

}  // namespace

WebView::WebView(HWND parent, const EngineFactory& make_engine)
    : parent_(parent), top_window_(GetAncestor(parent, GA_ROOT)), engine_(make_engine(*this)) {}

WebView::~WebView() {
  if (content_window_ != nullptr && IsWindow(content_window_)) {
    SetWindowLongPtrW(content_window_, GWLP_USERDATA, 0);
  }
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  if (closed_) {
    return kClosed;
  }
  AddRef();
  return hand_out(make_object<Settings>(ComPtr<WebView>::adopt(this)), settings);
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
  // document is committed, then NavigationCompleted, each from the message loop.
  later([this, target, done = std::move(done)] {
    if (!navigation_starting(target)) {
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

bool WebView::navigation_starting(const std::wstring& uri) {
  make_content_window();
  navigation_id_ += 1;
  auto args = make_object<NavigationStartingArgs>(uri, navigation_id_);
  for (const auto& handler : navigation_starting_) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "NavigationStarting"},
          {"uri", utf8(uri.c_str())},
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

void WebView::navigation_completed(bool success) {
  auto args = make_object<NavigationCompletedArgs>(success, navigation_id_);
  for (const auto& handler : navigation_completed_) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "NavigationCompleted"},
          {"uri", utf8(source_.c_str())},
          {"success", success},
          {"process_age_ms", process_age_ms()}});
}

void WebView::later(std::function<void()> task) {
  AddRef();
  post([self = ComPtr<WebView>::adopt(this), task = std::move(task)] { task(); });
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
    handler->AddRef();
    held = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::adopt(handler);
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
    handler->AddRef();
    held = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::adopt(handler);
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
  engine_->add_filter(utf8(uri), context);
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
  handler->AddRef();
  list.push_back(ComPtr<Handler>::adopt(handler));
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

std::uint64_t WebView::next_request_id() {
  return next_request_id_++;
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

Controller::Controller(HWND parent, const EngineFactory& make_engine)
    : parent_(parent), web_view_(make_object<WebView>(parent, make_engine)) {
  record({{"call", "CreateCoreWebView2Controller"},
          {"parent", hex_window(parent)},
          {"parent_class", class_of(parent)},
          {"parent_style", static_cast<unsigned long>(GetWindowLongW(parent, GWL_STYLE))},
          {"top_window", hex_window(GetAncestor(parent, GA_ROOT))},
          {"process_age_ms", process_age_ms()}});
}

HRESULT Controller::closed_state(const char* call) {
  if (web_view_) {
    return S_OK;
  }
  record({{"call", call}, {"result", "closed"}});
  return kClosed;
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  if (visible == nullptr) {
    return E_POINTER;
  }
  *visible = visible_;
  return closed_state("get_IsVisible");
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  if (HRESULT closed = closed_state("put_IsVisible"); FAILED(closed)) {
    return closed;
  }
  visible_ = visible;
  record({{"call", "put_IsVisible"}, {"value", visible != FALSE}});
  web_view_->set_visible(visible != FALSE);
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  if (bounds == nullptr) {
    return E_POINTER;
  }
  *bounds = bounds_;
  return closed_state("get_Bounds");
}

HRESULT Controller::put_Bounds(RECT bounds) {
  if (HRESULT closed = closed_state("put_Bounds"); FAILED(closed)) {
    return closed;
  }
  bounds_ = bounds;
  record(
      {{"call", "put_Bounds"}, {"bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom}}});
  web_view_->set_bounds(bounds);
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  if (HRESULT closed = closed_state("MoveFocus"); FAILED(closed)) {
    return closed;
  }
  record({{"call", "MoveFocus"}, {"reason", static_cast<int>(reason)}});
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  if (parent == nullptr) {
    return E_POINTER;
  }
  *parent = parent_;
  return closed_state("get_ParentWindow");
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  if (HRESULT closed = closed_state("NotifyParentWindowPositionChanged"); FAILED(closed)) {
    return closed;
  }
  record({{"call", "NotifyParentWindowPositionChanged"}});
  return S_OK;
}

HRESULT Controller::Close() {
  record({{"call", "Controller.Close"}, {"parent_exists", IsWindow(parent_) != FALSE}});
  record_deferrals();
  if (web_view_) {
    web_view_->close();
    web_view_.reset();
  }
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** web_view) {
  if (HRESULT closed = closed_state("get_CoreWebView2"); FAILED(closed)) {
    return closed;
  }
  return hand_out(web_view_, web_view);
}

}  // namespace standin
