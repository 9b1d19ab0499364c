// The web view's process events: what the runtime raises when a process of the page fails.

#include "tests/wine/webview/browser_exit.h"
#include "tests/wine/webview/process_args.h"
#include "tests/wine/webview/transcript.h"
#include "tests/wine/webview/web_view.h"

namespace standin {
namespace {

std::string window_text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return utf8(text);
}

struct OwnedWindows {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK collect_owned(HWND window, LPARAM context) {
  auto* owned = reinterpret_cast<OwnedWindows*>(context);
  if (GetWindow(window, GW_OWNER) == owned->owner && IsWindowVisible(window)) {
    owned->found.push_back(window);
  }
  return TRUE;
}

}  // namespace

HRESULT WebView::Reload() {
  if (closed_) {
    return kClosed;
  }
  record({{"call", "Reload"}, {"uri", utf8(source_.c_str())}});
  engine_->reload();
  return S_OK;
}

void WebView::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                             COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  auto args = make_object<ProcessFailedArgs>(kind, reason, kind == 2 ? 0 : 1);
  record({{"event", "ProcessFailed"},
          {"kind", static_cast<int>(kind)},
          {"reason", static_cast<int>(reason)}});
  auto handlers = process_failed_;
  for (const auto& handler : handlers) {
    handler->Invoke(this, args.get());
  }
  record({{"event", "ProcessFailed handled"}, {"dialogs", recovery_dialogs()}});
}

void WebView::browser_exited() {
  if (closed_) {
    return;
  }
  process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                 COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
  // The runtime moves the web view to the closed state; the controller stays for the host to
  // close.
  const void* browser = engine_->browser();
  close();
  standin::browser_exited(browser);
}

void WebView::press_key(const std::string& key) {
  HWND focus = GetFocus();
  record({{"event", "user presses key"},
          {"key", key},
          {"focus", focus != nullptr ? window_text(focus) : ""}});
  if (focus != nullptr) {
    PostMessageW(focus, WM_KEYDOWN, key == "escape" ? VK_ESCAPE : VK_RETURN, 0);
  }
}

nlohmann::json WebView::recovery_dialogs(const std::string& press) {
  OwnedWindows owned{top_window_, {}};
  EnumWindows(collect_owned, reinterpret_cast<LPARAM>(&owned));
  nlohmann::json dialogs = nlohmann::json::array();
  for (HWND dialog : owned.found) {
    nlohmann::json texts = nlohmann::json::array();
    nlohmann::json buttons = nlohmann::json::array();
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const std::string text = window_text(child);
      if (CompareStringOrdinal(utf16(class_of(child)).c_str(), -1, L"Button", -1, TRUE) ==
          CSTR_EQUAL) {
        RECT place{};
        GetWindowRect(child, &place);
        buttons.push_back(
            {{"label", text},
             {"center", {(place.left + place.right) / 2, (place.top + place.bottom) / 2}}});
        if (text == press) {
          record({{"event", "user presses"}, {"label", text}});
          PostMessageW(child, BM_CLICK, 0, 0);
        }
      } else {
        texts.push_back(text);
      }
    }
    dialogs.push_back({{"title", window_text(dialog)}, {"texts", texts}, {"buttons", buttons}});
  }
  return dialogs;
}

}  // namespace standin
