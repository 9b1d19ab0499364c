// The WebView2 host's side of engine faults: what the runtime raises, told to the recovery
// policy, and its decision carried out.

#include <string>

#include "base/windows_text.h"
#include "shell/win32/com_callback.h"
#include "shell/win32/process_fault_rules.h"
#include "shell/win32/webview2_host.h"
#include "shell/win32/win32_window.h"

namespace kestrav::win32 {
namespace {

static_assert(process_failed_kind::browser_process_exited ==
              COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
static_assert(process_failed_kind::render_process_exited ==
              COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
static_assert(process_failed_kind::render_process_unresponsive ==
              COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
static_assert(process_failed_kind::frame_render_process_exited ==
              COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
static_assert(process_failed_reason::terminated == COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED);
static_assert(process_failed_reason::crashed == COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
static_assert(process_failed_reason::out_of_memory ==
              COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY);

using platform::EngineFault;
using platform::Recovery;

bool main_frame_renderer_gone(EngineFault fault) {
  return fault == EngineFault::renderer_crashed || fault == EngineFault::renderer_killed ||
         fault == EngineFault::renderer_out_of_memory;
}

// The name the window shows, for the dialogs' titles.
std::string window_title(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, static_cast<int>(std::size(title)));
  return narrow(title);
}

}  // namespace

void WebView2Host::watch_browser_process() {
  watching_browser_ = false;
  auto environment5 = environment_.query<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5);
  if (!environment5) {
    return;  // ProcessFailed alone tells that the browser went
  }
  auto handler = make_callback<ICoreWebView2BrowserProcessExitedEventHandler,
                               IID_ICoreWebView2BrowserProcessExitedEventHandler>(
      [open = open_view()](ICoreWebView2Environment* sender,
                           ICoreWebView2BrowserProcessExitedEventArgs* args) {
        if (auto* host = static_cast<WebView2Host*>(open())) {
          host->loop_.guard([&] { host->on_browser_process_exited(sender, args); });
        }
        return S_OK;
      });
  EventRegistrationToken token;
  watching_browser_ = SUCCEEDED(environment5->add_BrowserProcessExited(handler.get(), &token));
}

void WebView2Host::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) {
    return;
  }
  std::optional<int> reason;
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
    ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
    args->QueryInterface(IID_ICoreWebView2ProcessFailedEventArgs2,
                         reinterpret_cast<void**>(args2.put()));
    if (COREWEBVIEW2_PROCESS_FAILED_REASON told{}; args2 && SUCCEEDED(args2->get_Reason(&told))) {
      reason = static_cast<int>(told);
    }
  }
  const std::optional<EngineFault> fault = process_failed_fault(static_cast<int>(kind), reason);
  if (!fault) {
    return;
  }
  if (*fault == EngineFault::browser_exited) {
    if (!browser_lost_) {
      browser_lost_ = true;
      document_lost();
    }
    // The runtime tells again once all of the browser's processes are gone and the data folder
    // is free for a new environment.
    if (watching_browser_) {
      return;
    }
  } else if (main_frame_renderer_gone(*fault)) {
    document_lost();
  }
  recover(*fault);
}

void WebView2Host::on_browser_process_exited(ICoreWebView2Environment* sender,
                                             ICoreWebView2BrowserProcessExitedEventArgs* args) {
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED;
  args->get_BrowserProcessExitKind(&kind);
  if (sender != environment_.get() ||
      (kind == COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL && !browser_lost_)) {
    return;
  }
  if (!browser_lost_) {
    browser_lost_ = true;
    document_lost();
  }
  recover(EngineFault::browser_exited);
}

void WebView2Host::recover(EngineFault fault) {
  carry_out(policy_.decide(fault, platform::RecoveryPolicy::Clock::now()));
}

void WebView2Host::carry_out(const platform::RecoveryDecision& decision) {
  if (decision.close_question && dialog_is_question_) {
    dialog_.reset();
  }
  switch (decision.action) {
    case Recovery::nothing:
      // A message already up: its "Reload" does the larger of what was lost.
      if (dialog_ && !dialog_is_question_ && decision.reload == Recovery::recreate) {
        dialog_reload_ = Recovery::recreate;
      }
      break;
    case Recovery::reload:
      reload_document();
      break;
    case Recovery::recreate:
      recreate();
      break;
    case Recovery::ask:
      show_dialog(platform::unresponsive_dialog(window_title(window_.handle())), decision.reload,
                  true);
      break;
    case Recovery::give_up:
      show_dialog(platform::gave_up_dialog(window_title(window_.handle())), decision.reload, false);
      break;
  }
}

void WebView2Host::show_dialog(const platform::RecoveryDialog& texts, Recovery reload,
                               bool question) {
  dialog_.reset();
  dialog_reload_ = reload;
  dialog_is_question_ = question;
  dialog_ = std::make_unique<RecoveryDialogWindow>(
      window_.handle(), texts, [open = open_view(), question](RecoveryDialogWindow::Answer answer) {
        if (auto* host = static_cast<WebView2Host*>(open())) {
          host->loop_.guard([&] { host->dialog_answered(answer, question); });
        }
      });
}

void WebView2Host::dialog_answered(RecoveryDialogWindow::Answer answer, bool question) {
  using Answer = RecoveryDialogWindow::Answer;
  dialog_.reset();
  const Recovery reload = dialog_reload_;
  if (question && answer != Answer::reload) {
    // "Wait", or the dialog's own close box.
    policy_.waited(platform::RecoveryPolicy::Clock::now());
    return;
  }
  policy_.dialog_closed();
  if (answer == Answer::other) {
    PostMessageW(window_.handle(), WM_CLOSE, 0, 0);  // "Close": as the window's own close box
  } else if (answer == Answer::reload) {
    if (reload == Recovery::recreate) {
      recreate();
    } else {
      // A hung page's requests never reach the document that replaces it.
      document_lost();
      reload_document();
    }
  }
}

void WebView2Host::reload_document() {
  if (web_view_) {
    web_view_->Reload();
  }
}

void WebView2Host::page_answered() {
  if (dialog_ && dialog_is_question_) {
    dialog_.reset();
  }
  policy_.page_responsive();
}

void WebView2Host::recreate() {
  if (closed()) {
    return;
  }
  // What is left of the engine goes; the host window, its drop target and the shell's side of
  // the view stay.
  browser_lost_ = false;
  recreating_ = true;
  const std::uint64_t recreation = ++recreation_;
  web_view_.reset();
  if (controller_) {
    controller_->Close();
    controller_.reset();
  }
  environment_.reset();
  auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                               IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [open = open_view(), recreation](HRESULT result, ICoreWebView2Environment* environment) {
        auto* host = static_cast<WebView2Host*>(open());
        if (host != nullptr && host->recreation_ == recreation) {
          host->loop_.guard([&] { host->environment_recreated(result, environment); });
        }
        return S_OK;
      });
  try {
    start_environment(handler.get());
  } catch (const platform::Error&) {
    recreation_failed();
  }
}

void WebView2Host::environment_recreated(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || environment == nullptr) {
    recreation_failed();
    return;
  }
  environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  watch_browser_process();
  auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                               IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [open = open_view(), recreation = recreation_](HRESULT result,
                                                     ICoreWebView2Controller* controller) {
        auto* host = static_cast<WebView2Host*>(open());
        if (host != nullptr && host->recreation_ == recreation) {
          host->loop_.guard([&] { host->controller_recreated(result, controller); });
        } else if (SUCCEEDED(result) && controller != nullptr) {
          controller->Close();  // nobody wants it any more
        }
        return S_OK;
      });
  try {
    start_controller(handler.get());
  } catch (const platform::Error&) {
    recreation_failed();
  }
}

void WebView2Host::controller_recreated(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    recreation_failed();
    return;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  try {
    place_controller();
    apply_settings(setup_.settings);
    register_handlers();
  } catch (const platform::Error&) {
    recreation_failed();
    return;
  }
  add_scripts_from(0);
}

void WebView2Host::add_scripts_from(std::size_t index) {
  if (!web_view_) {
    return;
  }
  if (index == scripts_.size()) {
    recreating_ = false;
    try {
      for (const std::string& name : scheme_names()) {
        route_scheme(name);
      }
      navigate(home_);
    } catch (const platform::Error&) {
      recreation_failed();
    }
    return;
  }
  // One after the other, as the first web view got them: each is in place before the next.
  auto handler =
      make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                    IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          [open = open_view(), recreation = recreation_, index](HRESULT result, LPCWSTR) {
            auto* host = static_cast<WebView2Host*>(open());
            if (host != nullptr && host->recreation_ == recreation) {
              host->loop_.guard([&] {
                if (FAILED(result)) {
                  host->recreation_failed();
                } else {
                  host->add_scripts_from(index + 1);
                }
              });
            }
            return S_OK;
          });
  if (FAILED(web_view_->AddScriptToExecuteOnDocumentCreated(widen(scripts_[index]).c_str(),
                                                            handler.get()))) {
    recreation_failed();
  }
}

void WebView2Host::recreation_failed() {
  // The window stays with nothing in it: the message says so, and its "Reload" tries again.
  recreating_ = false;
  web_view_.reset();
  if (controller_) {
    controller_->Close();
    controller_.reset();
  }
  environment_.reset();
  browser_lost_ = true;
  show_dialog(platform::gave_up_dialog(window_title(window_.handle())), Recovery::recreate, false);
}

}  // namespace kestrav::win32
