// Labels of the window and web view this document lives in.
;(function () {
  Object.defineProperty(window.__KESTRAV_INTERNALS__, 'metadata', {
    value: {
      currentWindow: { label: __RAW_window_label__ },
      currentWebview: { label: __RAW_webview_label__ }
    }
  })
})()
