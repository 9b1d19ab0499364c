// Host-message channel of WebView2.
;(function () {
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: (s) => window.chrome.webview.postMessage(s) })
  })
})()
