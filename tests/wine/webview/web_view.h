#pragma once
// The stand-in's web view: it records what the host asks of it and lets the
// scenario's page act through the handlers the host registered.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/wine/webview/com_object.h"
#include "tests/wine/webview/engine.h"
#include "tests/wine/webview/resource_request.h"
#include "tests/wine/webview/sdk.h"

namespace standin {

class WebView;
using EngineFactory = std::function<std::unique_ptr<Engine>(WebView&)>;

// A call on a web view whose controller has been closed.
inline const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class WebView final
    : public ComObject<
          UnimplementedICoreWebView2_22, IID_ICoreWebView2, IID_ICoreWebView2_2,
          IID_ICoreWebView2_3, IID_ICoreWebView2_4, IID_ICoreWebView2_5, IID_ICoreWebView2_6,
          IID_ICoreWebView2_7, IID_ICoreWebView2_8, IID_ICoreWebView2_9, IID_ICoreWebView2_10,
          IID_ICoreWebView2_11, IID_ICoreWebView2_12, IID_ICoreWebView2_13, IID_ICoreWebView2_14,
          IID_ICoreWebView2_15, IID_ICoreWebView2_16, IID_ICoreWebView2_17, IID_ICoreWebView2_18,
          IID_ICoreWebView2_19, IID_ICoreWebView2_20, IID_ICoreWebView2_21, IID_ICoreWebView2_22> {
 public:
  WebView(HWND parent, const EngineFactory& make_engine);
  ~WebView() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) override;

  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                               EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                                     EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
                                                     EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                   EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                              EventRegistrationToken*) override;
  HRESULT STDMETHODCALLTYPE Reload() override;

  // The controller was closed: from now on every call fails, as on a closed web view.
  void close();
  bool closed() const { return closed_; }
  Engine& engine() { return *engine_; }
  void set_bounds(const RECT& bounds);
  void set_visible(bool visible);
  // A picture of the page, top-down 32-bit BGRA rows, painted into the content window.
  void show_frame(int width, int height, std::vector<std::uint8_t> bgra);

  // The engine's events, raised to the host's handlers. A navigation of the top-level document
  // starts (false: the host cancelled it), is committed, and ends; every navigation ends, with a
  // new document or without one (cancelled, a 204 answer, a download). Each hop of a redirect
  // starts again, as the same navigation.
  bool navigation_starting(const std::wstring& uri, bool redirected = false);
  void content_loading(const std::wstring& uri);
  void navigation_completed(
      bool success, COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
  // The source of the current document changed without a new document.
  void source_changed(const std::wstring& uri) { source_ = uri; }
  void resource_requested(ComPtr<Request> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                          RequestFaults faults, RequestEndHandler on_end);
  // `json` is the message's JSON form, as the page's postMessage serialised it.
  void message_received(const std::wstring& source, const std::string& json);
  // True when the host handled the request without giving a new web view.
  bool new_window_requested(const std::string& uri);
  void close_requested();
  // A process of the page failed (web_view_faults.cpp): the host hears ProcessFailed, and the
  // recovery dialogs the host has open afterwards are recorded.
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason);
  // The browser went: ProcessFailed, the web view closed, and the environments on that browser
  // told once its processes are gone.
  void browser_exited();
  // The host's recovery dialogs (windows the top-level window owns) as the transcript records
  // them; the button labelled `press`, if any, is clicked.
  nlohmann::json recovery_dialogs(const std::string& press = {});
  // The user presses "return" or "escape" on the window that has the keyboard focus.
  void press_key(const std::string& key);

  // What the page does, for the scenario's player.
  void request(const std::string& method, const std::string& uri,
               const std::vector<std::pair<std::string, std::string>>& headers,
               const std::string* body, RequestFaults faults, std::function<void()> done);
  void post_message(const std::string& text);
  // A new top-level document at `target`, played without an engine (the host's Navigate, or
  // the page leaving for another address); `done` runs once the navigation has completed.
  void load(std::wstring target, std::function<void()> done);
  void move_top_window();
  void close_top_window();
  void record_drop_targets();
  // Posts work that keeps this object alive until it has run.
  void later(std::function<void()> task);
  std::uint64_t next_request_id();
  const std::vector<std::string>& scripts() const { return scripts_; }

 private:
  template <typename Handler>
  HRESULT add(std::vector<ComPtr<Handler>>& list, Handler* handler, EventRegistrationToken* token,
              const char* event);
  void make_content_window();
  static LRESULT CALLBACK content_procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam);
  void paint(HDC dc);

  HWND parent_;
  HWND top_window_;
  HWND content_window_ = nullptr;
  bool visible_ = true;
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::vector<std::uint8_t> frame_;
  bool closed_ = false;
  std::wstring source_;
  std::vector<std::string> scripts_;
  std::int64_t next_token_ = 1;
  std::unique_ptr<Engine> engine_;
  // The last navigation started; NavigationCompleted reports it.
  UINT64 navigation_id_ = 0;
  std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> navigation_starting_;
  std::vector<ComPtr<ICoreWebView2ContentLoadingEventHandler>> content_loading_;
  std::vector<ComPtr<ICoreWebView2NavigationCompletedEventHandler>> navigation_completed_;
  std::vector<ComPtr<ICoreWebView2NewWindowRequestedEventHandler>> new_window_;
  std::vector<ComPtr<ICoreWebView2WindowCloseRequestedEventHandler>> close_requested_;
  std::vector<ComPtr<ICoreWebView2WebResourceRequestedEventHandler>> resource_requested_;
  std::vector<ComPtr<ICoreWebView2WebMessageReceivedEventHandler>> message_received_;
  std::vector<ComPtr<ICoreWebView2ProcessFailedEventHandler>> process_failed_;
};

}  // namespace standin
